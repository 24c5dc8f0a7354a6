#!/usr/bin/env bash
# Makes the README's picture of the main window, docs/main-window.png: the Release program (built as
# scripts/run.sh builds it) on an Xvfb of its own under openbox, with a database of its own that holds one
# project over three database files; logged in by xdotool with the first, empty password; its window, with
# openbox's frame, grabbed by ImageMagick's `import`.
# Nothing of the user's own is read or written: the program is copied beside a db.gdb of its own in a
# scratch folder, and HOME, the XDG folders and the engine's lock folder point into that folder, which is
# removed on every way out.
# Usage: scripts/screenshot.sh [output.png]     (default: docs/main-window.png)
# VORN_JOBS sets the number of parallel build jobs (default: every core).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$here/docs/main-window.png}"
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac

bash "$here/scripts/deps.sh"
# ImageMagick is this script's own tool: the README's commands do not install it.
if ! command -v import >/dev/null; then
  echo "installing imagemagick" >&2
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq >/dev/null || true
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends imagemagick >/dev/null
fi

build="${VORN_BUILD_DIR:-$here/build/release}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF >/dev/null
cmake --build "$build" -j "${VORN_JOBS:-$(nproc)}" --target vorn make-db-gdb

# A folder of a fixed name, so that the paths the picture shows are the same on every run; one left by an
# earlier run of this script (by the same user) is replaced.
root="${TMPDIR:-/tmp}/vorn-screenshot-$(id -u)"
if [ -e "$root" ] && [ ! -O "$root" ]; then
  echo "$root exists and is not yours: remove it or set TMPDIR" >&2
  exit 1
fi
rm -rf "$root"
mkdir -m 700 "$root"

# shellcheck source=scripts/xvfb.sh
. "$here/scripts/xvfb.sh"
wm_pid=""
app_pid=""
cleanup() {
  for pid in "$app_pid" "$wm_pid"; do
    if [ -n "$pid" ]; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  xvfb_stop
  rm -rf "$root"
}
trap cleanup EXIT

mkdir -p "$root"/{program,home,config,data,state,cache,lock} "$root/home/Базы данных" "$root/home/Архив"
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" XDG_STATE_HOME="$root/state"
export XDG_CACHE_HOME="$root/cache" FIREBIRD_LOCK="$root/lock"
unset XDG_RUNTIME_DIR VORN_REGISTRY_DIR DBUS_SESSION_BUS_ADDRESS

# The program in a folder of its own beside its own db.gdb (it takes the db.gdb of its folder first).
cp "$build/app/vorn" "$build/app/help.html" "$root/program/"
"$build/tools/make-db-gdb" "$root/program/db.gdb"
# Three database files for the project to list: any Firebird database will do; these are made by the same
# tool. Their order in the list is by name.
for name in "Бухгалтерия" "Кадры" "Склад"; do
  "$build/tools/make-db-gdb" "$HOME/Базы данных/$name.fdb"
done
rmdir "$HOME/Базы данных/bk"  # the tool's backup folder for a db.gdb, of no use beside these
# The project, written through the embedded engine as the program would write it (with the connection
# options a new project starts with).
isql-fb -q -bail -user SYSDBA -ch UTF8 "$root/program/db.gdb" >/dev/null <<SQL
INSERT INTO PROJECTS (ID, NAME, RSFOLDER, BKFOLDER, OPTIONSDB)
  VALUES (GEN_ID(PROJECTS_ID, 1), 'Офис', '$HOME/Базы данных', '$HOME/Архив',
          'user_name=SYSDBA' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'password=plumtrove');
COMMIT;
SQL

xvfb_start
[ -n "${VORN_X11_DISPLAY:-}" ] || { echo "no Xvfb: the picture needs one" >&2; exit 1; }
export DISPLAY="$VORN_X11_DISPLAY"
openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done

"$root/program/vorn" >"$root/program.log" 2>&1 &
app_pid=$!
# The login: the password field has the keyboard, and the first password is empty.
login="$(xdotool search --sync --onlyvisible --name '^Вход в программу$' | head -n1)"
sleep 1
xdotool windowactivate --sync "$login" key --clearmodifiers Return
# The main window, once the login has gone and the lists are filled.
for _ in $(seq 200); do
  xdotool search --onlyvisible --name '^Вход в программу$' >/dev/null 2>&1 || break
  sleep 0.05
done
main="$(xdotool search --sync --onlyvisible --name '^Vorn' | head -n1)"
# A little larger than the first start's size, so that the folders' paths show whole.
xdotool windowsize --sync "$main" 820 560
sleep 2
# openbox's frame is the parent of the program's window.
frame="$(xwininfo -children -id "$main" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')"
mkdir -p "$(dirname "$out")"
import -silent -window "${frame:-$main}" -strip -define png:compression-level=9 "$out"
if ! kill -0 "$app_pid" 2>/dev/null || [ -s "$root/program.log" ]; then
  echo "the program ended before the picture was taken, or wrote messages; its output:" >&2
  cat "$root/program.log" >&2
  exit 1
fi
echo "$out: $(identify -format '%wx%h' "$out"), $(stat -c %s "$out") bytes"

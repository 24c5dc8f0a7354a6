#!/usr/bin/env bash
# Writes app/bin/start-sections.txt: the sections of the program's own code that its start runs, which the
# release link of the program lays side by side at the head of its code (vorn_start_order in
# cmake/Project.cmake). The kernel maps an executable's cached pages in chunks of 64 KB around each page a
# process touches, so code run at the start but spread over the whole program made nearly all of it
# resident at the first window; gathered, the start touches some 2 MB of it.
#
# Usage: scripts/start-order.sh [release build folder]   (default build/release)
#
# The build must be the Release configuration (its code compiled with -ffunction-sections, each function in
# a section of its own) with app/vorn built; whether that program was linked with an earlier list does not
# matter. The program is run once under callgrind on a private Xvfb, with its own database and user folders
# in a scratch folder as the start-up benchmark runs it: up to its first painted window (its first put of a
# window's pixels to the server), then up to the login dialog's readiness (the main window built behind
# it), then ten seconds more. The executable's functions that ran in each span are looked up in the symbol
# tables of the build's objects and written as three groups of section names, in that order. Callgrind
# counts instructions, so the first two groups do not depend on the machine's load; the run takes half a
# minute. Run it again when the start's code changed much: a section named in the file that no longer
# exists matches nothing at the link, and a function new to the start is merely left where the link puts
# the rest of the code.
set -euo pipefail
export LC_ALL=C
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build/release}" && pwd)"
out="$here/app/bin/start-sections.txt"
program="$build/app/vorn"
for tool in valgrind callgrind_control objdump nm Xvfb; do
  command -v "$tool" >/dev/null || { echo "start-order: $tool is missing" >&2; exit 1; }
done
[ -x "$program" ] || { echo "start-order: no $program (build app/vorn of the Release configuration)" >&2; exit 1; }
grep -q -- '-ffunction-sections' "$build/CMakeCache.txt" "$build/build.ninja" 2>/dev/null ||
  { echo "start-order: $build does not compile with -ffunction-sections (not the Release configuration?)" >&2; exit 1; }

work="$(mktemp -d)"
vg_pid=""
# shellcheck source=scripts/xvfb.sh
. "$here/scripts/xvfb.sh"
finish() {
  if [ -n "$vg_pid" ]; then kill -KILL "$vg_pid" 2>/dev/null || true; fi
  [ -z "${runner:-}" ] || wait "$runner" 2>/dev/null || true
  xvfb_stop
  if [ -n "${START_ORDER_KEEP:-}" ]; then echo "start-order: kept $work" >&2; else rm -rf "$work"; fi
}
trap finish EXIT
xvfb_start
[ -n "${VORN_X11_DISPLAY:-}" ] || { echo "start-order: no Xvfb" >&2; exit 1; }

mkdir -p "$work/program" "$work/home" "$work/config" "$work/data" "$work/state" "$work/registry"
cp "$program" "$work/program/vorn"
cp "$build/app/db.gdb" "$work/program/db.gdb"
# The profile is cut in parts: one after each put of a window's pixels to the server (the backend presents
# through a shared segment), the first of them ending at the first paint; one when the login dialog ends
# the work it shows at the start (the main window built behind it, the dialog ready for the password); and
# the last, asked for some seconds later.
ready="$(nm "$program" | awk '$3 ~ /^_ZN8TfmLogin7EndWorkEb$/ {print $3}')"
[ -n "$ready" ] || { echo "start-order: no TfmLogin::EndWork(bool) in $program" >&2; exit 1; }
(cd "$work" && env DISPLAY="$VORN_X11_DISPLAY" HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
   XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" VORN_REGISTRY_DIR="$work/registry" \
   valgrind --tool=callgrind --demangle=no --compress-strings=no --dump-after=XShmPutImage --dump-after="$ready" \
   --callgrind-out-file="$work/cg.out" --log-file="$work/valgrind.%p.log" "$work/program/vorn" >/dev/null 2>&1) &
runner=$!
due=$((SECONDS + 900))
# valgrind names its log after the program's process.
until vg_pid="$(ls "$work" | sed -n 's/^valgrind\.\([0-9]*\)\.log$/\1/p')" && [ -n "$vg_pid" ]; do
  [ $SECONDS -lt $due ] || { echo "start-order: valgrind did not start" >&2; exit 1; }
  sleep 0.2
done
alive() { kill -0 "$vg_pid" 2>/dev/null || { cat "$work"/valgrind.*.log >&2; echo "start-order: the program ended early" >&2; exit 1; }; }
until grep -qs "^desc: Trigger: --dump-after=$ready\$" "$work"/cg.out.*; do
  alive
  [ $SECONDS -lt $due ] || { echo "start-order: the login did not get ready within 15 minutes" >&2; exit 1; }
  sleep 1
done
# Then ten seconds more under valgrind (a few tenths of a second at full speed): the idle handlers, the
# timers and the threads that the start left running. Under valgrind the program does not come to rest
# soon enough to wait for that (it keeps repainting there), so this part is cut by time.
sleep 10
alive
callgrind_control --dump=after "$vg_pid" >/dev/null 2>&1
until grep -qs "^desc: Trigger: dump after\$" "$work"/cg.out.*; do
  alive
  [ $SECONDS -lt $due ] || { echo "start-order: callgrind did not dump on request" >&2; exit 1; }
  sleep 1
done
kill -KILL "$vg_pid" 2>/dev/null || true
{ wait "$runner"; } 2>/dev/null || true
vg_pid=""

# The executable's functions that ran in the given parts, one mangled name a line (callgrind's recursion
# marks "'2" taken off; addresses without a symbol left out).
functions() {
  awk -v prog="$work/program/vorn" '
    /^ob=/ { ob = substr($0, 4); next }
    /^cob=/ { cob = substr($0, 5); next }
    /^fn=/ { if (ob == prog) print substr($0, 4); next }
    /^cfn=/ { if ((cob != "" ? cob : ob) == prog) print substr($0, 5); cob = ""; next }
  ' "$@" | sed "s/'[0-9]*\$//" | { grep -v '^0x\|^(below main)' || true; } | sort -u
}
# The parts in order: the first paint's, those up to the login's readiness, those after it.
mapfile -t parts < <(ls "$work"/cg.out.* | awk -F. '{print $NF "\t" $0}' | sort -n | cut -f2)
grep -q '^desc: Trigger: --dump-after=XShmPutImage$' "${parts[0]}" ||
  { echo "start-order: the login got ready before any window was painted" >&2; exit 1; }
last=0
while ! grep -q "^desc: Trigger: --dump-after=$ready\$" "${parts[$last]}"; do last=$((last + 1)); done
functions "${parts[0]}" >"$work/1.txt"
functions "${parts[@]:1:$last}" | comm -23 - "$work/1.txt" >"$work/2.txt"
functions "${parts[@]:$((last + 1))}" | comm -23 - <(sort -u "$work/1.txt" "$work/2.txt") >"$work/3.txt"

# Each function's section, as the symbol tables of the build's objects name it: ".text.<name>" for most,
# ".text.startup.<name>" where the compiler put code run only at the start, the section of the function
# itself for a complete-object constructor (an alias of the base-object one) or a thunk, and
# ".text.unlikely.<name>" for the cold part "<name>.cold".
find "$build" -name '*.o' | sort | xargs objdump -t 2>/dev/null |
  awk -F'\t' '/ F \.text/ { n = split($1, a, " "); m = split($2, b, " "); print b[m] "\t" a[n] }' |
  sort -u >"$work/sections.txt"
[ -s "$work/sections.txt" ] || { echo "start-order: no functions in $build's objects" >&2; exit 1; }
sections() { join -t $'\t' "$1" "$work/sections.txt" | cut -f2 | sort -u; }
sections "$work/1.txt" >"$work/1.sections"
sections "$work/2.txt" | comm -23 - "$work/1.sections" >"$work/2.sections"
sections "$work/3.txt" | comm -23 - <(sort -u "$work/1.sections" "$work/2.sections") >"$work/3.sections"

{
  echo "# The sections of the program's code that its start runs, laid at the head of its code by the release"
  echo "# link (app/CMakeLists.txt). Written by scripts/start-order.sh from a run under callgrind; run it again"
  echo "# when the start's code changed much (a name that is gone matches nothing). Three groups in this"
  echo "# order: the code run up to the first painted window, then up to the login's readiness (the main"
  echo "# window built behind it), then what ran in the moments after it."
  echo "# up to the first paint: $(wc -l <"$work/1.sections") sections"
  cat "$work/1.sections"
  echo "# up to the login's readiness: $(wc -l <"$work/2.sections") sections"
  cat "$work/2.sections"
  echo "# after the login's readiness: $(wc -l <"$work/3.sections") sections"
  cat "$work/3.sections"
} >"$out"
echo "start-order: $(wc -l <"$work/1.sections"), $(wc -l <"$work/2.sections") and $(wc -l <"$work/3.sections") sections: $out"

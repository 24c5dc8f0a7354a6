#!/usr/bin/env bash
# Builds the program (Release) and starts it: `bash scripts/run.sh`. It needs an X11 display (DISPLAY);
# without one it says so and exits with status 2 before building anything. The first run installs the
# Debian packages the build needs (scripts/deps.sh) and the fonts that stand in for the forms' fonts
# ("MS Sans Serif" and "Arial" come from fontconfig's metric-compatible Liberation fonts).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ -z "${DISPLAY:-}" ]; then
  echo "Vorn needs an X11 display: DISPLAY is not set. Start it from a graphical session (or under Xvfb)." >&2
  exit 2
fi
bash "$here/scripts/deps.sh"
if ! dpkg-query -W -f='${Status}' fonts-liberation2 2>/dev/null | grep -q "install ok installed"; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends fonts-liberation2
fi
build="${VORN_BUILD_DIR:-$here/build/release}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF >/dev/null
cmake --build "$build" -j "${VORN_JOBS:-$(nproc)}" --target vorn
exec "$build/app/vorn"

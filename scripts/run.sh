#!/usr/bin/env bash
# Builds the program (Release) and starts it: `bash scripts/run.sh`. It needs an X11 display (DISPLAY);
# without one it says so and exits with status 2 before building anything. The first run installs the
# Debian packages the program needs (scripts/deps.sh, the same list the test command installs), among them
# the fonts that stand in for the forms' fonts ("MS Sans Serif" and "Arial" come from fontconfig's
# metric-compatible Liberation fonts).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ -z "${DISPLAY:-}" ]; then
  echo "Vorn needs an X11 display: DISPLAY is not set. Start it from a graphical session (or under Xvfb)." >&2
  exit 2
fi
bash "$here/scripts/deps.sh"
build="${VORN_BUILD_DIR:-$here/build/release}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF >/dev/null
cmake --build "$build" -j "${VORN_JOBS:-$(nproc)}" --target vorn
exec "$build/app/vorn"

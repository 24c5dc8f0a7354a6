#!/usr/bin/env bash
# Builds every library and test with AddressSanitizer and UndefinedBehaviorSanitizer and runs all tests;
# then (the whole suite only) the tests of the code that starts threads again under ThreadSanitizer
# (scripts/tsan.sh).
# Usage: scripts/test.sh [ctest arguments...]   e.g. scripts/test.sh -L rtl (that label, address build only)
# VORN_JOBS sets the number of parallel build and test jobs (default: every core).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/deps.sh"

build="${VORN_TEST_BUILD_DIR:-$here/build/test}"
jobs="${VORN_JOBS:-$(nproc)}"
whole=0
if [ $# -eq 0 ]; then whole=1; fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Asan -DVORN_WERROR=ON >/dev/null
if [ "$whole" = 1 ]; then
  # The whole suite builds the package tests' own builds here too (tests/package/CMakeLists.txt), so that
  # no compiler runs beside the tests.
  cmake --build "$build" -j "$jobs" --target all package_builds
else
  cmake --build "$build" -j "$jobs"
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The private Firebird server for the tests of remote paths and the private X server for the X11 backend;
# both stopped on every way out of this script.
fbstate="$(mktemp)"
# The ThreadSanitizer stage's build, which the whole suite starts beside its tests (below), and the processes
# under a process.
tsan_pid=""
tsan_log="$(mktemp)"
tree() { local c; for c in $(ps -o pid= --ppid "$1" 2>/dev/null); do echo "$c"; tree "$c"; done; }
# shellcheck source=scripts/xvfb.sh
. "$here/scripts/xvfb.sh"
cleanup() {
  if [ -n "$tsan_pid" ]; then
    # shellcheck disable=SC2046
    kill "$tsan_pid" $(tree "$tsan_pid") 2>/dev/null || true
    wait "$tsan_pid" 2>/dev/null || true
  fi
  rm -f "$tsan_log"
  xvfb_stop
  bash "$here/scripts/fbserver.sh" stop "$fbstate"
}
trap cleanup EXIT
bash "$here/scripts/fbserver.sh" start "$fbstate"
xvfb_start
set -a
# shellcheck disable=SC1090
. "$fbstate"
set +a

# The whole suite builds the ThreadSanitizer stage while its tests run, at the lowest priority: many tests
# spend their time waiting (on the X server, the database server, the clock), and the build takes only
# the processor time they leave; a test that wants the processor has it at once. What is left of the build
# when the tests end goes on at the normal priority (where this script may raise it: as root).
if [ "$whole" = 1 ]; then
  VORN_TSAN_BUILD_ONLY=1 nice -n 19 bash "$here/scripts/tsan.sh" >"$tsan_log" 2>&1 &
  tsan_pid=$!
fi

(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600 "$@")

if [ "$whole" = 1 ]; then
  # The build and every process it has started, back to the normal priority.
  # shellcheck disable=SC2046
  renice -n 0 -p "$tsan_pid" $(tree "$tsan_pid") >/dev/null 2>&1 || true
  status=0
  wait "$tsan_pid" || status=$?
  tsan_pid=""
  if [ "$status" -ne 0 ]; then
    cat "$tsan_log"
    echo "the ThreadSanitizer stage's build failed ($status)" >&2
    exit "$status"
  fi
  bash "$here/scripts/tsan.sh"
fi

#!/usr/bin/env bash
# Builds the tests of the code that starts threads with ThreadSanitizer and runs them: the shell's
# item-info and change-notification threads and its opener's reaper (ui-shell), the hyperlink editor's
# reaper (ui-editors-more), the runtime's threads, events and thread lists (rtl), the window layer's posts
# and queued calls from other threads (winapi), the SQL monitor's writer and the blob cache's thread
# (dbaccess). Every report ends the test that made it.
# With VORN_TSAN_APP=1 it also builds the program's tests and runs those of its runs, whose engine work goes
# to a thread of its own while the window keeps handling its messages (label app; it builds the whole
# component suite once more, so the test command leaves it out).
# Usage: scripts/tsan.sh [ctest arguments...]   e.g. scripts/tsan.sh -R Producer
# VORN_JOBS sets the number of parallel build and test jobs (default: every core).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/deps.sh"

labels=(rtl winapi dbaccess ui-shell ui-editors-more)
targets=()
for l in "${labels[@]}"; do targets+=("${l}_tests"); done
app="${VORN_TSAN_APP:-0}"
if [ "$app" = 1 ]; then targets+=(app_tests); fi

build="${VORN_TSAN_BUILD_DIR:-$here/build/tsan}"
jobs="${VORN_JOBS:-$(nproc)}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Tsan -DVORN_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
# scripts/test.sh builds this stage while its own tests run, and runs it afterwards.
if [ "${VORN_TSAN_BUILD_ONLY:-0}" = 1 ]; then exit 0; fi

# halt_on_error: a race fails its test instead of scrolling past; the suppressions name only reports that
# come from system libraries built without the sanitizer (see the file).
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$here/scripts/tsan.supp}"
# The private Firebird server for the remote paths of the database tests, stopped on every way out. None of
# these labels needs the X server.
fbstate="$(mktemp)"
trap 'bash "$here/scripts/fbserver.sh" stop "$fbstate"' EXIT
bash "$here/scripts/fbserver.sh" start "$fbstate"
set -a
# shellcheck disable=SC1090
. "$fbstate"
set +a

cd "$build"
pattern="^($(IFS='|'; echo "${labels[*]}"))\$"
ctest --output-on-failure -j "$jobs" --timeout 900 -L "$pattern" "$@"
if [ "$app" = 1 ]; then
  # The engine nests more of its own read latches in one thread than the sanitizer's deadlock detector can
  # track (its check fails at 64), so the program's tests run without that detector: they hold no lock of
  # their own beside the worker's line queue. The program-start tests are left out: starting and stopping
  # the embedded engine twenty times in one process crashes the sanitizer's own runtime in the engine's
  # thread-local storage (a fault of the sanitizer, not of the code under test).
  TSAN_OPTIONS="${TSAN_OPTIONS}:detect_deadlocks=0" \
    ctest --output-on-failure -j "$jobs" --timeout 900 -L '^app$' -E '^Program\.' "$@"
fi

#!/usr/bin/env bash
# Runs chosen tests round after round on two cores while stress-ng keeps the same cores busy, and prints how
# often each test failed: a test that waits for time instead of for the event it means, or a program that
# takes the window system's reports as they come only on an idle machine, shows up here before CI meets it.
#
# Usage: scripts/stress-tests.sh [options] [ctest selection...]
#   e.g. scripts/stress-tests.sh -n 20 -R 'X11Test.DropsInternABoundedSetOfAtoms'
#        scripts/stress-tests.sh -n 10 -L app
#   -n ROUNDS   rounds to run (default 10)
#   -c CPUS     the cores the tests and the load share, as taskset takes them (default: the last two)
#   -s WORKERS  stress-ng --cpu workers on those cores (default 4; 0: no load)
#   -b FOLDER   the build folder (default build/test); it is built first unless -B is given
#   -B          do not build
#   -j JOBS     tests run at once (default 2)
#   -o FOLDER   where the logs and pictures of failed rounds are kept (default: a new folder under /tmp)
#   -t SECONDS  a test's time limit (default 600; an entry with a limit of its own keeps it)
# The script's own options come first. The selection is handed to ctest as it is (-L label, -R regex, -E regex...); none: every test.
# Each test is named as CTest names it; a failed case of a suite registered as one CTest test is named
# "<ctest test> / <gtest case>". The exit status is 0 when every round passed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

rounds=10
cpus=""
workers=4
build="$here/build/test"
make=1
jobs=2
logs=""
limit=600
usage() { sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed '$d' | sed 's/^# \{0,1\}//' >&2; }
# The script's own options come first; the first option it does not know starts the ctest selection.
while getopts ":n:c:s:b:Bj:o:t:h" opt; do
  case "$opt" in
  n) rounds="$OPTARG" ;;
  c) cpus="$OPTARG" ;;
  s) workers="$OPTARG" ;;
  b) build="$(cd "$OPTARG" && pwd)" ;;
  B) make=0 ;;
  j) jobs="$OPTARG" ;;
  o) logs="$OPTARG" ;;
  t) limit="$OPTARG" ;;
  h) usage; exit 0 ;;
  :) usage; exit 2 ;;
  *) OPTIND=$((OPTIND - 1)); break ;;
  esac
done
shift $((OPTIND - 1))
selection=("$@")

if [ -z "$cpus" ]; then
  n="$(nproc)"
  if [ "$n" -ge 2 ]; then cpus="$((n - 2)),$((n - 1))"; else cpus=0; fi
fi

# The load is this script's own tool: the README's commands do not install it.
if [ "$workers" -gt 0 ] && ! command -v stress-ng >/dev/null; then
  echo "installing stress-ng" >&2
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq >/dev/null || true
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq stress-ng >/dev/null
fi

if [ "$make" -eq 1 ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Asan -DVORN_WERROR=ON >/dev/null
  cmake --build "$build" -j "${VORN_JOBS:-$(nproc)}"
fi
[ -f "$build/CTestTestfile.cmake" ] || { echo "no tests in $build: build it first" >&2; exit 2; }

[ -n "$logs" ] || logs="$(mktemp -d "${TMPDIR:-/tmp}/stress-tests.XXXXXX")"
mkdir -p "$logs"
logs="$(cd "$logs" && pwd)"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# What the tests need, as scripts/test.sh starts it: the private Firebird server and the private X server,
# both stopped on every way out, with the load.
fbstate="$(mktemp)"
load_pid=""
# shellcheck source=scripts/xvfb.sh
. "$here/scripts/xvfb.sh"
cleanup() {
  if [ -n "$load_pid" ]; then
    kill "$load_pid" 2>/dev/null || true
    wait "$load_pid" 2>/dev/null || true
  fi
  xvfb_stop
  bash "$here/scripts/fbserver.sh" stop "$fbstate" || true
  rm -f "$fbstate"
}
trap cleanup EXIT
bash "$here/scripts/fbserver.sh" start "$fbstate"
xvfb_start
set -a
# shellcheck disable=SC1090
. "$fbstate"
set +a

if [ "$workers" -gt 0 ]; then
  stress-ng --cpu "$workers" --taskset "$cpus" --timeout 0 --quiet &
  load_pid=$!
fi

# failures[test] = the rounds it failed in
declare -A failures=()
declare -A seen=()
order=()
note() {  # test round
  if [ -z "${seen[$1]+x}" ]; then
    seen[$1]=1
    order+=("$1")
  fi
  failures[$1]="${failures[$1]:-}${failures[$1]:+ }$2"
}

echo "$rounds rounds on cores $cpus, stress-ng --cpu $workers beside; logs of failed rounds in $logs" >&2
green=0
for round in $(seq 1 "$rounds"); do
  log="$logs/round-$round.log"
  junit="$logs/round-$round.xml"
  # The pictures the tests save (a failure's screen among them) go with the round's log.
  pictures="$logs/round-$round-pictures"
  mkdir -p "$pictures"
  start=$SECONDS
  status=0
  (cd "$build" && VORN_ARTIFACT_DIR="$pictures" taskset -c "$cpus" ctest --output-on-failure -j "$jobs" --timeout "$limit" \
    --output-junit "$junit" "${selection[@]}") >"$log" 2>&1 || status=$?
  # The CTest tests that failed (a crash or a time-out says no more than this), and the gtest cases that
  # failed inside them.
  failed=()
  while IFS= read -r name; do [ -n "$name" ] && failed+=("$name"); done < <(
    sed -E -n '/The following tests FAILED:/,$ s/^[[:space:]]*[0-9]+ - (.*) \([^()]*\)([[:space:]].*)?$/\1/p' "$log" |
      sort -u)
  total="$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2/p' "$log" | tail -n1)"
  if [ "$status" -eq 0 ] && [ "${#failed[@]}" -eq 0 ]; then
    green=$((green + 1))
    rm -rf "$log" "$junit" "$pictures"
    echo "round $round: ${total:-?} tests passed in $((SECONDS - start)) s" >&2
    continue
  fi
  [ "${#failed[@]}" -gt 0 ] || note "(ctest ended with status $status)" "$round"
  for name in "${failed[@]}"; do
    # gtest's own list of failed cases at the end of the test's output, when it came that far.
    cases="$(awk -v t="$name" '
      $0 ~ "^ *[0-9]+/[0-9]+ Test +#[0-9]+: " { inside = (index($0, ": " t " ") > 0) }
      inside && /^\[  FAILED  \] [A-Za-z_0-9\/.]+/ && !/tests?, listed below/ { sub(/^\[  FAILED  \] /, ""); sub(/[ ,].*/, ""); print }
    ' "$log" | sort -u)"
    if [ -z "$cases" ] || [ "$cases" = "$name" ]; then
      note "$name" "$round"
    else
      while IFS= read -r c; do note "$name / $c" "$round"; done <<<"$cases"
    fi
  done
  echo "round $round: failed: ${failed[*]:-?} (log $log)" >&2
done

echo
echo "Rounds: $rounds on cores $cpus with stress-ng --cpu $workers; green rounds: $green"
if [ "${#order[@]}" -eq 0 ]; then
  echo "No test failed."
  exit 0
fi
printf '%-8s  %-20s  %s\n' "failures" "rounds" "test"
for t in "${order[@]}"; do
  read -r -a list <<<"${failures[$t]}"
  printf '%-8s  %-20s  %s\n' "${#list[@]}/$rounds" "${failures[$t]}" "$t"
done
echo "Logs of the failed rounds: $logs"
exit 1

# Sourced by scripts/test.sh and scripts/bench.sh: a private X server for the X11 backend.
# xvfb_start exports VORN_X11_DISPLAY once the server listens. Without Xvfb installed it warns and leaves
# it unset (the X11 tests are skipped); an Xvfb that is installed and does not come up within a minute is a
# failure (status 1), not a reason to skip them. xvfb_stop ends the server that xvfb_start began, and
# nothing else.
xvfb_pid=""
xvfb_start() {
  command -v Xvfb >/dev/null || { echo "Xvfb is missing: the X11 tests and benchmarks will be skipped" >&2; return 0; }
  local fd
  fd="$(mktemp)"
  # Xvfb picks a free display number itself and writes it to the given descriptor once it listens; without
  # -noreset it would restart whenever its last client leaves, refusing the next client's connection meanwhile.
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$fd" 2>/dev/null &
  xvfb_pid=$!
  # A busy machine may take a while; a server that ended is not waited for.
  for _ in $(seq 1200); do
    [ -s "$fd" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -s "$fd" ]; then
    VORN_X11_DISPLAY=":$(head -n1 "$fd")"
    export VORN_X11_DISPLAY
    rm -f "$fd"
  else
    rm -f "$fd"
    echo "Xvfb is installed but did not start within a minute: the X11 tests cannot run" >&2
    return 1
  fi
}
xvfb_stop() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  fi
}

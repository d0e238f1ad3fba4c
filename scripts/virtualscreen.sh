# Sourced by the scripts that need a virtual X screen (run.sh --screenshot, the tests).
#   start_virtual_screen LOG   starts Xvfb (1024 x 768) with its output in LOG, sets xvfb
#                              to its pid and exports DISPLAY once a client is served on
#                              it; prints LOG and returns 1 if no server would serve.
# The number is drawn from a high range and skipped when its lock file, its socket or its
# abstract socket exists: a server of another sandbox on this machine may show only one.
start_virtual_screen() {
  local log=$1 n attempt
  for attempt in $(seq 5); do
    n=$((300 + RANDOM % 700))
    if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] ||
      grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null; then
      continue
    fi
    # -noreset: without it the server resets whenever its last client leaves (xdpyinfo
    # below, a program between journeys, each xdotool call), and a program that
    # connects during the reset finds no server.
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >"$log" 2>&1 &
    xvfb=$!
    # A cold machine may take seconds to build its first keymap. xdpyinfo connects as
    # the program will, so an answer means the program is served too.
    for _ in $(seq 300); do
      kill -0 "$xvfb" 2>/dev/null || break
      if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
        export DISPLAY=":$n"
        return 0
      fi
      sleep 0.1
    done
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    xvfb=""
  done
  cat "$log" >&2
  return 1
}

# Sourced by the scripts that run the window build: starts an X server of our own, numbered by
# the server itself (-displayfd), so runs started at the same time never pick the same free
# number, and exports DISPLAY. The caller kills $xvfb_pid on exit.
#   start_xvfb WIDTHxHEIGHT FOLDER
xvfb_pid=""
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$2/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [[ -s $2/display ]] && break; sleep 0.05; done
  [[ -s $2/display ]] || { echo "$(basename "$0"): Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$2/display")"
}

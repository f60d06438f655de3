#!/usr/bin/env bash
# The game's own thread per frame on a window's renderer (OpenGL by default) under Xvfb:
#  1. bench_render's heaviest frame drawn into a window (BM_HeavyFrame_Window): CPU time of the
#     drawing thread alone, and of the whole process (the GL driver's threads too);
#  2. a game session (consent, login, menu, into a run): the main thread's CPU time from
#     /proc/PID/task/PID/stat, over the frames between two session lengths, so start-up (fonts,
#     pictures, the driver) cancels out.
#   usage: bench/render-window.sh BUILD_DIR [DRIVER] [SHORT_FRAMES LONG_FRAMES]
set -euo pipefail
build=$1
driver=${2:-opengl}
short=${3:-300}
long=${4:-900}
data=$(mktemp -d)
source "$(dirname "$0")/../scripts/xvfb-display.sh"
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$data"
}
trap cleanup EXIT

# Tall enough for 1080x1920.
start_xvfb 1200x2100 "$data"
export SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=$driver

"$build/bench/bench_render" --benchmark_filter=HeavyFrame_Window 2>/dev/null |
  grep HeavyFrame_Window

# The main thread's CPU seconds when the session ends (sampled every 10 ms until it exits).
session_cpu() {
  local frames=$1 tick pid last=0
  tick=$(getconf CLK_TCK)
  export XDG_CONFIG_HOME="$data/config-$frames" XDG_DATA_HOME="$data/share-$frames"
  "$build/soulblast" --frames "$frames" --mute --seed 7 --data-dir "$data/store-$frames" \
    --click AgreeButton --click LoginButton --click LoginConfirm --click VerifyConfirm \
    --click StartGame --click Confirm >"$data/log-$frames.txt" 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    if [[ -r /proc/$pid/task/$pid/stat ]]; then
      # Fields 14 and 15 (utime, stime) counted after the command name's closing parenthesis.
      read -r -a g <<<"$(sed 's/.*) //' "/proc/$pid/task/$pid/stat" 2>/dev/null || echo)"
      [[ ${#g[@]} -gt 13 ]] && last=$((g[11] + g[12]))
    fi
    sleep 0.01
  done
  wait "$pid" || { echo "render-window: the game failed" >&2; tail -5 "$data/log-$frames.txt" >&2; exit 1; }
  grep -m1 'desktop: renderer' "$data/log-$frames.txt" >&2 || true
  echo "$last $tick"
}
read -r a tick < <(session_cpu "$short")
read -r b _ < <(session_cpu "$long")
printf 'render-window: game session, main thread: %d frames %.2f s, %d frames %.2f s: %.3f ms per frame\n' \
  "$short" "$(echo "$a / $tick" | bc -l)" "$long" "$(echo "$b / $tick" | bc -l)" \
  "$(echo "($b - $a) * 1000 / $tick / ($long - $short)" | bc -l)"

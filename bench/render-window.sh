#!/usr/bin/env bash
# The game's own thread per frame on a window's renderer (OpenGL by default) under Xvfb:
#  1. bench_render's heaviest frame drawn into a window (BM_HeavyFrame_Window): CPU time of the
#     game's thread alone, of the render thread (render/frame_ms) and of the whole process
#     (process/frame_ms: the GL driver's threads too);
#  2. a game session (consent, login, menu, into a run): CPU time per frame of the main thread
#     (the game's, /proc/PID/task/PID/stat), of the render thread (the task named sb-render) and
#     of the whole process (/proc/PID/stat), over the frames between two session lengths, so
#     start-up (fonts, pictures, the driver) cancels out.
# SB_RENDER_THREAD=0 in the environment draws on the main thread instead, to compare.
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

# utime + stime (clock ticks) of a /proc stat file: fields 14 and 15, counted after the command
# name's closing parenthesis.
ticks() {
  local g
  read -r -a g <<<"$(sed 's/.*) //' "$1" 2>/dev/null || echo)"
  [[ ${#g[@]} -gt 13 ]] && echo $((g[11] + g[12]))
}

# CPU ticks of the main thread, the render thread and the whole process when the session ends
# (sampled every 10 ms until it exits; the render thread's until it ends).
session_cpu() {
  local frames=$1 pid main=0 render=0 all=0 t v
  export XDG_CONFIG_HOME="$data/config-$frames" XDG_DATA_HOME="$data/share-$frames"
  "$build/soulblast" --frames "$frames" --mute --seed 7 --data-dir "$data/store-$frames" \
    --click AgreeButton --click LoginButton --click LoginConfirm --click VerifyConfirm \
    --click StartGame --click Confirm >"$data/log-$frames.txt" 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    v=$(ticks "/proc/$pid/task/$pid/stat") && main=$v
    v=$(ticks "/proc/$pid/stat") && all=$v
    for t in /proc/"$pid"/task/*; do
      if [[ $(cat "$t/comm" 2>/dev/null) == sb-render ]]; then
        v=$(ticks "$t/stat") && render=$v
      fi
    done
    sleep 0.01
  done
  wait "$pid" || { echo "render-window: the game failed" >&2; tail -5 "$data/log-$frames.txt" >&2; exit 1; }
  grep -m1 'desktop: renderer' "$data/log-$frames.txt" >&2 || true
  echo "$main $render $all"
}
tick=$(getconf CLK_TCK)
read -r a ra pa < <(session_cpu "$short")
read -r b rb pb < <(session_cpu "$long")
per_frame() { echo "($2 - $1) * 1000 / $tick / ($long - $short)" | bc -l; }
printf 'render-window: game session, main thread: %d frames %.2f s, %d frames %.2f s: %.3f ms per frame\n' \
  "$short" "$(echo "$a / $tick" | bc -l)" "$long" "$(echo "$b / $tick" | bc -l)" "$(per_frame "$a" "$b")"
printf 'render-window: game session, render thread %.3f ms per frame, whole process %.3f ms per frame\n' \
  "$(per_frame "$ra" "$rb")" "$(per_frame "$pa" "$pb")"

#!/usr/bin/env bash
# Memory of a window session: the game under Xvfb for a number of frames, with the scripted
# pointer going through consent, login, verification, the menu and into a run. Reports the peak
# resident size (from /usr/bin/time -v) and the peak anonymous memory (sampled every 50 ms from
# /proc/PID/smaps_rollup), both in MB.
#   usage: bench/window-memory.sh SOULBLAST [FRAMES] [WIDTHxHEIGHT]
set -euo pipefail
bin=$1
frames=${2:-600}
screen=${3:-1280x1024}
data=$(mktemp -d)
source "$(dirname "$0")/../scripts/xvfb-display.sh"
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$data"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$data/config" XDG_DATA_HOME="$data/share"
cat >"$data/settings.toml" <<'TOML'
[ads]
latency = 0.1
video_seconds = 0.5
TOML

start_xvfb "$screen" "$data"
export SDL_AUDIODRIVER=dummy

/usr/bin/time -v -o "$data/time.txt" "$bin" --frames "$frames" --mute --seed 7 \
  --data-dir "$data/store" --settings "$data/settings.toml" \
  --click AgreeButton --click LoginButton --click LoginConfirm --click VerifyConfirm \
  --click StartGame --click Confirm --sweep-frames 150 >"$data/log.txt" 2>&1 &
time_pid=$!
game_pid=""
for _ in $(seq 100); do
  game_pid=$(pgrep -P "$time_pid" || true)
  [[ -n $game_pid ]] && break
  sleep 0.02
done
peak_anon=0
while kill -0 "$time_pid" 2>/dev/null; do
  if [[ -n $game_pid && -r /proc/$game_pid/smaps_rollup ]]; then
    anon=$(awk '/^Anonymous:/ {print $2}' "/proc/$game_pid/smaps_rollup" 2>/dev/null || echo 0)
    [[ -n $anon && $anon -gt $peak_anon ]] && peak_anon=$anon
  fi
  sleep 0.05
done
wait "$time_pid" || { echo "window-memory: the game failed" >&2; tail -20 "$data/log.txt" >&2; exit 1; }
rss=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$data/time.txt")
cpu=$(awk -F: '/User time|System time/ {s += $2} END {printf "%.2f", s}' "$data/time.txt")
printf 'window-memory: %s frames in a %s screen: peak RSS %.1f MB, peak anonymous %.1f MB, CPU %s s\n' \
  "$frames" "$screen" "$(echo "$rss / 1024" | bc -l)" "$(echo "$peak_anon / 1024" | bc -l)" "$cpu"

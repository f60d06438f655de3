#!/usr/bin/env bash
# Plays the window build for a few seconds under Xvfb with a scripted pointer, saves a
# screenshot and checks that it shows a picture: a background of many colours, coloured blocks
# and light text, not a blank or single-colour frame.
#   usage: xvfb-test.sh SOULBLAST OUT.png [--expect-log=TEXT] [program options...]
# With --expect-log, the program's log must also contain TEXT (for example the last click of
# the scripted pointer, to know the picture was taken where it was meant to be).
set -euo pipefail
bin=$1
out=$2
shift 2
expect=""
if [[ ${1:-} == --expect-log=* ]]; then
  expect=${1#--expect-log=}
  shift
fi
rm -f "$out"
data=$(mktemp -d)
source "$(dirname "$0")/xvfb-display.sh"
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$data"
}
trap cleanup EXIT
# A fresh profile and no user settings; the simulated ads answer quickly so that the menus
# before a run take little time.
export XDG_CONFIG_HOME="$data/config" XDG_DATA_HOME="$data/share"
cat >"$data/settings.toml" <<'TOML'
[ads]
latency = 0.1
video_seconds = 0.5
TOML

# Under the sanitizers, leak checking is off for this run only: the display stack (D-Bus, the
# X and GL libraries loaded by SDL) keeps a few allocations until exit. Memory errors are still
# caught; the game's own leaks are checked by the unit tests and the headless runs.
if [[ -n "${ASAN_OPTIONS:-}" ]]; then export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"; fi
start_xvfb 1280x1024 "$data"
SDL_AUDIODRIVER=dummy timeout 120 \
  "$bin" --frames 300 --mute --seed 7 --data-dir "$data/store" --settings "$data/settings.toml" \
  --screenshot "$out" "$@" 2>&1 | tee "$data/log.txt"
[[ -s "$out" ]] || { echo "xvfb-test: no screenshot at $out" >&2; exit 1; }
if [[ -n "$expect" ]] && ! grep -qF -- "$expect" "$data/log.txt"; then
  echo "xvfb-test: the log does not say \"$expect\"" >&2
  exit 1
fi

# The system Python has python3-pil (a pyenv or venv one may not).
py=/usr/bin/python3
[[ -x $py ]] || py=python3
"$py" - "$out" <<'PY'
import sys
from collections import Counter
from PIL import Image

img = Image.open(sys.argv[1]).convert("RGB")
w, h = img.size
px = list(img.getdata())
n = len(px)
counts = Counter(px)
top_share = counts.most_common(1)[0][1] / n
saturated = sum(1 for r, g, b in px if max(r, g, b) - min(r, g, b) > 90) / n
light = sum(1 for r, g, b in px if min(r, g, b) > 225) / n
print(f"xvfb-test: {w}x{h}, {len(counts)} colours, top colour {top_share:.1%}, "
      f"saturated {saturated:.1%}, light {light:.2%}")
problems = []
if w < 200 or h < 350 or h <= w:
    problems.append("not a portrait window picture")
if len(counts) < 300:
    problems.append("too few colours for a background picture")
if top_share > 0.6:
    problems.append("one colour covers most of the frame")
if saturated < 0.01:
    problems.append("no coloured blocks")
if light < 0.002:
    problems.append("no light text pixels")
if problems:
    sys.exit("xvfb-test: " + "; ".join(problems))
PY

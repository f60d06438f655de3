#!/usr/bin/env bash
# Runs the tour of every screen and checks its pictures: at least 30, each a drawn screen (many
# colours, not a single colour, light text pixels) and each listed in index.html.
#   usage: tour-test.sh SOULBLAST OUTDIR
set -euo pipefail
bin=$1
out=$2
rm -rf "$out"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export XDG_CONFIG_HOME="$data/config" XDG_DATA_HOME="$data/share"
SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy timeout 170 "$bin" --tour "$out"

py=/usr/bin/python3
[[ -x $py ]] || py=python3
"$py" - "$out" <<'PY'
import os, sys
from PIL import Image

out = sys.argv[1]
pngs = sorted(f for f in os.listdir(out) if f.endswith(".png"))
index = open(os.path.join(out, "index.html"), encoding="utf-8").read()
problems = []
if len(pngs) < 30:
    problems.append(f"only {len(pngs)} pictures")
for f in pngs:
    img = Image.open(os.path.join(out, f)).convert("RGB")
    n = img.width * img.height
    colours = img.getcolors(n)  # (count, colour) of every colour present
    top = max(c for c, _ in colours) / n
    light = sum(c for c, (r, g, b) in colours if min(r, g, b) > 225) / n
    print(f"tour-test: {f}: {len(colours)} colours, top colour {top:.1%}, light {light:.2%}")
    if len(colours) < 100:
        problems.append(f"{f}: too few colours ({len(colours)})")
    # The simulated ads are a plain screen with a few lines of text: most of it one colour.
    if top > 0.985:
        problems.append(f"{f}: one colour covers {top:.0%}")
    if light < 0.002:
        problems.append(f"{f}: no light text pixels")
    if f'src="{f}"' not in index:
        problems.append(f"{f}: not in index.html")
if problems:
    sys.exit("tour-test: " + "; ".join(problems))
print(f"tour-test: {len(pngs)} pictures drawn and listed")
PY

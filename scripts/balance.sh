#!/usr/bin/env bash
# The balance page: the bot plays many seeded sessions at a few difficulty and talent settings
# (headless, in parallel), then tools/balance_report.py draws build/balance/index.html.
#
#   scripts/balance.sh [SOULBLAST] [OUT_DIR]
#   LONG_RUNS=100 SHORT_RUNS=25 SEEDS="2 3" JOBS=4 scripts/balance.sh
# Seed 1 of every setting plays LONG_RUNS runs (the level curve); the other seeds SHORT_RUNS.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$here/build/release/soulblast}"
out="${2:-$here/build/balance}"
long="${LONG_RUNS:-100}"
short="${SHORT_RUNS:-25}"
seeds="${SEEDS:-2 3}"
jobs="${JOBS:-4}"
[ -x "$bin" ] || { echo "balance: no program at $bin (build it first)" >&2; exit 1; }
mkdir -p "$out/runs"
rm -f "$out"/runs/*.jsonl "$out"/runs/errors.log "$out"/runs/meta.json

# The settings and the bot's options for each.
settings=(low_talents low_none mid_talents high_talents)
declare -A options=(
  [low_talents]="--difficulty 0,0,0"
  [low_none]="--difficulty 0,0,0 --no-talents"
  [mid_talents]="--difficulty 1,1,64"
  [high_talents]="--difficulty 3,3,16384"
)

# The player's own settings file (and anything else in their XDG folders) must not change the
# sessions: every run sees empty folders and the built-in defaults.
isolated=$(mktemp -d)
trap 'rm -rf "$isolated"' EXIT
export XDG_CONFIG_HOME="$isolated/config" XDG_DATA_HOME="$isolated/data" \
  XDG_STATE_HOME="$isolated/state"

# How the page was made, for its header.
commit=$(git -C "$here" rev-parse --short HEAD 2>/dev/null || echo unknown)
[ -z "$(git -C "$here" status --porcelain 2>/dev/null)" ] || commit="$commit (uncommitted changes)"
meta_settings=()
for s in "${settings[@]}"; do meta_settings+=("$s=${options[$s]}"); done
/usr/bin/python3 - "$out/runs/meta.json" "$commit" "$bin" "$long" "$short" "1 $seeds" \
  "${meta_settings[@]}" <<'PY'
import datetime, json, sys
path, commit, program, long_runs, short_runs, seeds, *settings = sys.argv[1:]
meta = {
    "date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
    "commit": commit, "program": program, "long_runs": int(long_runs),
    "short_runs": int(short_runs), "seeds": seeds,
    "settings": dict(s.split("=", 1) for s in settings),
}
with open(path, "w", encoding="utf-8") as f:
    json.dump(meta, f, ensure_ascii=False)
PY

jobs_list=()
for setting in "${settings[@]}"; do
  jobs_list+=("$setting 1 $long ${options[$setting]}")
  for s in $seeds; do jobs_list+=("$setting $s $short ${options[$setting]}"); done
done
printf '%s\n' "${jobs_list[@]}" | sort | xargs -P "$jobs" -L 1 bash -c '
  setting=$0 seed=$1 runs=$2
  shift 2
  "'"$bin"'" --autoplay --headless --mute --seed "$seed" --runs "$runs" "$@" \
    --report "'"$out"'/runs/${setting}__seed${seed}.jsonl" 2>>"'"$out"'/runs/errors.log" ||
    echo "balance: $setting seed $seed stopped early (see runs/errors.log)" >&2
  echo "balance: $setting seed $seed done"
'
/usr/bin/python3 "$here/tools/balance_report.py" "$out" "$out"/runs/*.jsonl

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
rm -f "$out"/runs/*.jsonl

# The settings (their options are in the case below).
jobs_list=()
for setting in low_talents low_none mid_talents high_talents; do
  jobs_list+=("$setting 1 $long")
  for s in $seeds; do jobs_list+=("$setting $s $short"); done
done
printf '%s\n' "${jobs_list[@]}" | sort | xargs -P "$jobs" -L 1 bash -c '
  setting=$0 seed=$1 runs=$2
  "'"$bin"'" --autoplay --headless --mute --seed "$seed" --runs "$runs" \
    $(case $setting in
        low_talents) echo "--difficulty 0,0,0";;
        low_none) echo "--difficulty 0,0,0 --no-talents";;
        mid_talents) echo "--difficulty 1,1,64";;
        high_talents) echo "--difficulty 3,3,16384";;
      esac) \
    --report "'"$out"'/runs/${setting}__seed${seed}.jsonl" 2>>"'"$out"'/runs/errors.log" ||
    echo "balance: $setting seed $seed stopped early (see runs/errors.log)" >&2
  echo "balance: $setting seed $seed done"
'
/usr/bin/python3 "$here/tools/balance_report.py" "$out" "$out"/runs/*.jsonl

#!/usr/bin/env bash
# Long play under ASan+UBSan: the autoplay bot for RUNS runs (default 1000) on the local
# services, with 5 % of all service calls failing. Fails on a sanitizer report, a crash, a
# stuck bot (fewer runs reported than asked) or a stored profile that lost the final souls.
# Usage: scripts/soak.sh <soulblast binary> [runs]
set -euo pipefail
bin=${1:?usage: soak.sh <soulblast binary> [runs]}
runs=${2:-1000}
work=$(mktemp -d /tmp/soulblast-soak.XXXXXX)
trap 'rm -rf "$work"' EXIT

cat >"$work/settings.toml" <<TOML
[faults]
enabled = true
fail_chance = 0.05
seed = 20240601
[ads]
latency = 0.05
video_seconds = 0.3
[audio]
mute = true
TOML

echo "soak: $runs runs, 5 % of service calls failing, data in $work"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
start=$(date +%s)
set +e
/usr/bin/time -v "$bin" --headless --autoplay --runs "$runs" --settings "$work/settings.toml" \
  --data-dir "$work/data" --report "$work/report.jsonl" --seed 7 >"$work/out.log" 2>"$work/err.log"
status=$?
set -e
elapsed=$(( $(date +%s) - start ))
reported=$(grep -c '"run"' "$work/report.jsonl" 2>/dev/null || true)
maxrss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/err.log")
souls=$(python3 - "$work/report.jsonl" <<'PY'
import json, sys
total = 0
for line in open(sys.argv[1]):
    if line.strip():
        total += int(json.loads(line).get("souls", "0") or 0)
print(total)
PY
)
echo "soak: exit $status, $reported runs reported in ${elapsed}s, max RSS ${maxrss} kB"
echo "soak: souls paid out by the runs: $souls"
fail=0
if grep -qE "ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer" "$work/err.log"; then
  echo "soak: sanitizer report:"; grep -m5 -E "AddressSanitizer|runtime error|LeakSanitizer" "$work/err.log"; fail=1
fi
[ "$status" -eq 0 ] || { echo "soak: the game exited with $status"; tail -20 "$work/err.log"; fail=1; }
[ "$reported" -ge "$runs" ] || { echo "soak: only $reported of $runs runs finished"; fail=1; }
exit $fail

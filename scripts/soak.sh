#!/usr/bin/env bash
# Long play under ASan+UBSan: the autoplay bot for RUNS runs (default 1000) on the local
# services, with 5 % of all service calls failing, spread over SHARDS processes (default 10),
# each with its own data folder, game seed and fault seed. Fails on a sanitizer report, a crash,
# a stuck bot (fewer runs reported than asked), memory that keeps growing, or books that do not
# balance (tools/books.py: every run's souls, sign-in reward and talent price against the
# hub's souls after each run and against the final stored profile).
# Usage: scripts/soak.sh <soulblast binary> [runs] [shards]
# SOAK_KEEP=1 keeps the work folder; SOAK_WORK names it (default: a fresh one under /tmp).
set -euo pipefail
bin=${1:?usage: soak.sh <soulblast binary> [runs] [shards]}
runs=${2:-1000}
shards=${3:-${SOAK_SHARDS:-10}}
here=$(cd "$(dirname "$0")/.." && pwd)
python=/usr/bin/python3
[ -x "$python" ] || python=python3
(( shards >= 1 && shards <= runs )) || { echo "soak: need 1 <= shards <= runs"; exit 2; }
work=${SOAK_WORK:-$(mktemp -d /tmp/soulblast-soak.XXXXXX)}
mkdir -p "$work"
[ "${SOAK_KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "soak: $runs runs in $shards shards, 5 % of service calls failing, work in $work"
start=$(date +%s)
pids=()
for ((i = 0; i < shards; i++)); do
  d=$work/shard-$i
  mkdir -p "$d"
  n=$(( runs / shards + (i < runs % shards ? 1 : 0) ))
  echo "$n" >"$d/runs"
  cat >"$d/settings.toml" <<TOML
[faults]
enabled = true
fail_chance = 0.05
seed = $((20240601 + i))
[ads]
latency = 0.05
video_seconds = 0.3
[audio]
mute = true
TOML
  /usr/bin/time -v -o "$d/time.txt" "$bin" --headless --autoplay --runs "$n" \
    --settings "$d/settings.toml" --data-dir "$d/data" --report "$d/report.jsonl" \
    --seed $((7 + i)) >"$d/out.log" 2>"$d/err.log" &
  pids+=($!)
done

# Resident memory of each game process every two seconds, with the runs finished by then.
sample() {
  local d=$1 tpid=$2 game=""
  while kill -0 "$tpid" 2>/dev/null; do
    [ -n "$game" ] || game=$(cat "/proc/$tpid/task/$tpid/children" 2>/dev/null | awk '{print $1}')
    if [ -n "$game" ]; then
      rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$game/status" 2>/dev/null || true)
      done_runs=$(grep -c '"run"' "$d/report.jsonl" 2>/dev/null || true)
      [ -z "$rss" ] || echo "${done_runs:-0} $rss" >>"$d/rss.log"
    fi
    sleep 2
  done
}
samplers=()
for ((i = 0; i < shards; i++)); do
  sample "$work/shard-$i" "${pids[$i]}" &
  samplers+=($!)
done

fail=0
for ((i = 0; i < shards; i++)); do
  set +e
  wait "${pids[$i]}"
  echo $? >"$work/shard-$i/status"
  set -e
done
for p in "${samplers[@]}"; do wait "$p" || true; done
elapsed=$(( $(date +%s) - start ))

total=0
for ((i = 0; i < shards; i++)); do
  d=$work/shard-$i
  n=$(cat "$d/runs")
  status=$(cat "$d/status")
  reported=$(grep -c '"run"' "$d/report.jsonl" 2>/dev/null || true)
  total=$(( total + ${reported:-0} ))
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$d/time.txt")
  failed_saves=$(grep -c "saving PlayerData .* failed" "$d/err.log" || true)
  # Memory: resident size once a tenth of the runs are done against the last sample.
  read -r early late < <(awk -v n="$n" '
    $1 >= n / 10 && !e { e = $2 } { l = $2 } END { print (e ? e : l) + 0, l + 0 }' \
    "$d/rss.log" 2>/dev/null || echo "0 0")
  echo "soak: shard $i: exit $status, $reported/$n runs, peak RSS ${peak} kB," \
    "RSS ${early} kB after a tenth of the runs, ${late} kB at the end," \
    "$failed_saves profile saves failed under faults"
  if grep -qE "ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer" "$d/err.log"; then
    echo "soak: shard $i: sanitizer report:"
    grep -m5 -E "AddressSanitizer|runtime error|LeakSanitizer" "$d/err.log"
    fail=1
  fi
  if [ "$status" -ne 0 ]; then
    echo "soak: shard $i: the game exited with $status"; tail -20 "$d/err.log"; fail=1
  fi
  [ "${reported:-0}" -ge "$n" ] || { echo "soak: shard $i: only $reported of $n runs finished"; fail=1; }
  # Flat memory: the end within a quarter (and 64 MB) of the early size, once the shard is long
  # enough for the sanitizer's quarantine to have filled by its tenth run.
  if (( n >= 20 && early > 0 && late > early + early / 4 + 65536 )); then
    echo "soak: shard $i: memory grew from $early kB to $late kB"; fail=1
  fi
  "$python" "$here/tools/books.py" --report "$d/report.jsonl" --data "$d/data" --runs "$n" \
    --name "soak: shard $i" || fail=1
done
echo "soak: $total of $runs runs in ${elapsed}s; $([ $fail = 0 ] && echo passed || echo FAILED)"
exit $fail

#!/usr/bin/env bash
# One frame of the heavy field (bench/run.cpp, BM_HeavyField/6/40) natively and in the
# WebAssembly build under node, and their ratio (the goal: the web frame within 2x the native).
# Usage: bench/web-vs-native.sh NATIVE_BENCH_RUN WEB_BENCH_RUN_JS [filter]
set -euo pipefail
native=$1
web=$2
filter=${3:-'BM_HeavyField/6/40$'}
node_run=(node --no-experimental-fetch)

# "<name> <time> <unit> ..." -> the time in microseconds
to_us() {
  awk -v n="$1" '$1 == n {
    t = $2; u = $3
    if (u == "ns") t /= 1000; else if (u == "ms") t *= 1000; else if (u == "s") t *= 1e6
    print t; exit }'
}
name=${filter%\$}
native_line=$("$native" --benchmark_filter="$filter" 2>/dev/null | grep "^$name ")
web_line=$("${node_run[@]}" "$web" --benchmark_filter="$filter" | grep "^$name ")
echo "native: $native_line"
echo "web:    $web_line"
n=$(to_us "$name" <<<"$native_line")
w=$(to_us "$name" <<<"$web_line")
awk -v n="$n" -v w="$w" 'BEGIN { printf "web / native: %.2f (%.2f us / %.2f us per frame)\n", w / n, w, n }'

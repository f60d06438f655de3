#!/usr/bin/env bash
# The server's load figures, each printed with the machine's load average beside it:
#   scale    1, 2 and 4 server processes behind haproxy, every part of the cluster on CPUs of
#            its own: bench/cluster-scaling.sh (the game's mix and score posts alone, twice each)
#   posts    score posts alone at 64 players against redis-benchmark ZADD alone just before
#            (in-process server, cluster mode)
#   crowd    one server process: 10000 idle connections, 1000 players starting a run every
#            second and 1000 slow clients beside them, the server's resident memory sampled
#   bench/cluster-figures.sh [build-dir] [scale|posts|crowd ...]     (default: all three)
# Ports: SB_FIGURES_PORT (18890 and the ones after it), SB_PG_PORT (55891), SB_REDIS_PORT
# (56891); folders under build-dir/figures.
set -euo pipefail
build=${1:-build/release}
shift || true
parts=("$@")
[[ ${#parts[@]} -gt 0 ]] || parts=(scale posts crowd)
here=$(cd "$(dirname "$0")/.." && pwd)
load="$build/server/soulblast-load"
server="$build/server/soulblast-server"
[[ -x "$load" && -x "$server" ]] || { echo "cluster-figures: build soulblast-load and soulblast-server first" >&2; exit 1; }
port=${SB_FIGURES_PORT:-18890}
export SB_PG_PORT=${SB_PG_PORT:-55891} SB_REDIS_PORT=${SB_REDIS_PORT:-56891}
dir=$(realpath -m "$build/figures")
mkdir -p "$dir"
ulimit -n "$(ulimit -Hn)"

loadavg() { cut -d' ' -f1-3 /proc/loadavg; }

scale() {
  SB_SCALING_PORT=$port bash "$here/bench/cluster-scaling.sh" "$build" mix posts
}

posts() {
  eval "$(SB_SERVICES_DIR="$dir/services" bash "$here/scripts/ci-services.sh" start)"
  for round in 1 2; do
    echo "posts: round $round (load average $(loadavg))"
    "$load" --players 64 --seconds 8 --posts-only --postgres "$SB_TEST_POSTGRES" \
      --redis "$SB_TEST_REDIS" --redis-benchmark 2>/dev/null | sed 's/^/    /'
  done
  SB_SERVICES_DIR="$dir/services" bash "$here/scripts/ci-services.sh" stop
}

crowd() {
  eval "$(SB_SERVICES_DIR="$dir/services" bash "$here/scripts/ci-services.sh" start)"
  token=$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')
  (umask 077 && printf '%s' "$token" >"$dir/crowd-token")
  cat >"$dir/crowd.toml" <<TOML
[server]
port = $port
max_connections_per_address = 20000
idle_timeout_seconds = 600
[storage]
mode = "cluster"
postgres = "$SB_TEST_POSTGRES"
redis_host = "${SB_TEST_REDIS%%:*}"
redis_port = ${SB_TEST_REDIS##*:}
connections = 32
[limits]
score_posts_per_second = 1e9
score_burst = 1e9
logins_per_minute = 1e9
new_users_per_minute = 1e9
[[apps]]
client_id = "crowd"
token_sha256 = "$(printf '%s' "$token" | "$server" --hash-token)"
TOML
  "$server" --settings "$dir/crowd.toml" >"$dir/crowd.port" 2>"$dir/crowd.log" &
  pid=$!
  for _ in $(seq 1 100); do grep -q '^port' "$dir/crowd.port" 2>/dev/null && break; sleep 0.1; done
  for round in 1 2; do
    echo "crowd: round $round (load average $(loadavg) before)"
    "$load" --port "$port" --client-id crowd --client-token-file "$dir/crowd-token" \
      --players 1000 --pace-ms 1000 --idle 10000 --slow 1000 --seconds 20 --rss-pid "$pid" \
      2>/dev/null | sed 's/^/    /' || true
    echo "    load average after: $(loadavg)"
  done
  kill -TERM "$pid"
  wait "$pid" || true
  SB_SERVICES_DIR="$dir/services" bash "$here/scripts/ci-services.sh" stop
}

echo "machine: $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)"
for part in "${parts[@]}"; do
  case "$part" in
    scale | posts | crowd) "$part" ;;
    *) echo "cluster-figures: unknown part $part (scale, posts, crowd)" >&2; exit 2 ;;
  esac
done

#!/usr/bin/env bash
# A whole cluster on this machine's loopback: PostgreSQL and Redis (throw-away folders under
# the build folder), N soulblast-server processes in cluster mode and haproxy in front of them
# (round robin, health checks on /healthz, X-Forwarded-For added; the servers trust it from
# 127.0.0.1 only). Prints the balancer's address and stays up until Ctrl-C (or SIGTERM), then
# stops everything it started and removes the folder.
#   scripts/run-cluster.sh [build-dir]
# Environment: SB_CLUSTER_SERVERS (3), SB_CLUSTER_PORT (the balancer, 8790; the servers take
# the ports after it), SB_PG_PORT (55433), SB_REDIS_PORT (56380), SB_CLUSTER_DIR
# (build-dir/cluster), SB_CLUSTER_LIMITS=off (no score, login or connection limits: for the
# load tool, which posts far faster than any player).
# Pinning (for measurements; unset: no pinning, threads as the programs choose):
#   SB_CLUSTER_SERVER_CPUS  one CPU list per server, space-separated ("0-1 2-3"; server i takes
#                           the i-th, round the list again if there are fewer): each server is
#                           pinned to its list and runs as many I/O threads as the list has CPUs
#   SB_CLUSTER_BALANCER_CPUS haproxy's CPU list, with one thread per CPU
#   SB_CLUSTER_POSTGRES_CPUS PostgreSQL's CPU list (and Redis's, unless it has its own)
#   SB_CLUSTER_REDIS_CPUS   Redis's CPU list
# The processes' ids are written to the folder's pids file ("name pid" lines).
set -euo pipefail
build=${1:-build/release}
server="$build/server/soulblast-server"
[[ -x "$server" ]] || { echo "run-cluster: build $server first" >&2; exit 1; }
command -v haproxy >/dev/null || { echo "run-cluster: haproxy is not installed (scripts/install-deps.sh ci)" >&2; exit 1; }
servers=${SB_CLUSTER_SERVERS:-3}
port=${SB_CLUSTER_PORT:-8790}
limits=${SB_CLUSTER_LIMITS:-on}
[[ "$servers" =~ ^[1-9][0-9]?$ ]] || { echo "run-cluster: SB_CLUSTER_SERVERS must be 1..99" >&2; exit 2; }
dir=$(realpath -m "${SB_CLUSTER_DIR:-$build/cluster}")
here=$(cd "$(dirname "$0")" && pwd)
read -r -a server_cpus <<<"${SB_CLUSTER_SERVER_CPUS:-}"
balancer_cpus=${SB_CLUSTER_BALANCER_CPUS:-}
postgres_cpus=${SB_CLUSTER_POSTGRES_CPUS:-}
redis_cpus=${SB_CLUSTER_REDIS_CPUS:-}

# The number of CPUs in a list such as "0-3,8,10-11".
cpu_count() {
  local n=0 part
  for part in ${1//,/ }; do
    if [[ "$part" =~ ^([0-9]+)-([0-9]+)$ ]]; then
      n=$((n + BASH_REMATCH[2] - BASH_REMATCH[1] + 1))
    elif [[ "$part" =~ ^[0-9]+$ ]]; then
      n=$((n + 1))
    else
      echo "run-cluster: '$1' is not a CPU list" >&2
      exit 2
    fi
  done
  echo "$n"
}
# The command prefix in ${pin[@]} that pins to CPU list $1 (none when it is empty); a prefix
# rather than a function, so that $! of a process started in the background is its own id.
pin_to() {
  pin=()
  if [[ -n "$1" ]]; then pin=(taskset -c "$1"); fi
}
for cpus in "${server_cpus[@]}" $balancer_cpus $postgres_cpus $redis_cpus; do
  cpu_count "$cpus" >/dev/null  # exits on a bad list
done
if [[ -n "${server_cpus[*]}$balancer_cpus$postgres_cpus$redis_cpus" ]] && ! command -v taskset >/dev/null; then
  echo "run-cluster: pinning needs taskset (util-linux)" >&2
  exit 1
fi

pids=()
stop() {
  trap - INT TERM EXIT
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  SB_SERVICES_DIR="$dir/services" bash "$here/ci-services.sh" stop || true
  rm -rf "$dir"
  echo "run-cluster: stopped"
}
trap stop EXIT
trap 'exit 0' INT TERM  # the EXIT trap stops everything

# Whether `port` answers /healthz with 200 (bash's own TCP, no client needed).
healthy() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1" && printf 'GET /healthz HTTP/1.0\r\n\r\n' >&3 &&
    head -1 <&3 | grep -q ' 200 ') 2>/dev/null
}

rm -rf "$dir"
mkdir -p "$dir"
export SB_PG_PORT=${SB_PG_PORT:-55433} SB_REDIS_PORT=${SB_REDIS_PORT:-56380}
pin_to "$postgres_cpus"
services=$(SB_SERVICES_DIR="$dir/services" "${pin[@]}" bash "$here/ci-services.sh" start) ||
  { echo "run-cluster: PostgreSQL or Redis did not start (logs in $dir/services)" >&2; trap - EXIT; exit 1; }
eval "$services"
if [[ -n "$redis_cpus" ]]; then
  taskset -a -p -c "$redis_cpus" "$(cat "$dir/services/redis.pid")" >/dev/null
fi
# Every connection costs the balancer two descriptors: take what the system allows.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
maxconn=$(( ($(ulimit -n) - 200) / 2 ))
(( maxconn > 30000 )) && maxconn=30000
redis_host=${SB_TEST_REDIS%%:*}
redis_port=${SB_TEST_REDIS##*:}

client_id=LocalClusterClient
token=$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')  # never written to a log
(umask 077 && printf '%s' "$token" >"$dir/client-token")
hash=$(printf '%s' "$token" | "$server" --hash-token)
limit_lines=""
cap=256
if [[ "$limits" == off ]]; then
  limit_lines=$'score_posts_per_second = 1e9\nscore_burst = 1e9\nlogins_per_minute = 1e9\nnew_users_per_minute = 1e9'
  cap=100000
fi

backends=""
: >"$dir/pids"
echo "redis $(cat "$dir/services/redis.pid")" >>"$dir/pids"
echo "postgres $(head -1 "$dir/services/pg/postmaster.pid")" >>"$dir/pids"
for i in $(seq 1 "$servers"); do
  p=$((port + i))
  cpus=""
  thread_line=""
  if ((${#server_cpus[@]} > 0)); then
    cpus=${server_cpus[$(((i - 1) % ${#server_cpus[@]}))]}
    thread_line="threads = $(cpu_count "$cpus")"
  fi
  cat >"$dir/server-$i.toml" <<TOML
[server]
host = "127.0.0.1"
port = $p
$thread_line
max_connections_per_address = $cap
idle_timeout_seconds = 600
trusted_proxies = ["127.0.0.1"]
[storage]
mode = "cluster"
postgres = "$SB_TEST_POSTGRES"
redis_host = "$redis_host"
redis_port = $redis_port
connections = 16
[limits]
$limit_lines
[[apps]]
client_id = "$client_id"
token_sha256 = "$hash"
TOML
  pin_to "$cpus"
  "${pin[@]}" "$server" --settings "$dir/server-$i.toml" >"$dir/server-$i.port" 2>"$dir/server-$i.log" &
  pids+=($!)
  echo "server-$i $!" >>"$dir/pids"
  backends+="    server s$i 127.0.0.1:$p check inter 2s"$'\n'
done
for i in $(seq 1 "$servers"); do
  for _ in $(seq 1 100); do grep -q '^port' "$dir/server-$i.port" 2>/dev/null && break; sleep 0.1; done
  grep -q '^port' "$dir/server-$i.port" || { echo "run-cluster: server $i did not start:" >&2; tail -5 "$dir/server-$i.log" >&2; exit 1; }
done

# The balancer holds the per-address cap itself (the servers see only its address), drops
# what the client claimed in X-Forwarded-For and adds the address it sees.
nbthread=""
[[ -n "$balancer_cpus" ]] && nbthread="    nbthread $(cpu_count "$balancer_cpus")"
cat >"$dir/haproxy.cfg" <<CFG
global
    maxconn $maxconn
$nbthread
defaults
    mode http
    timeout connect 5s
    timeout client 60s
    timeout server 30s
    timeout http-request 5s
    timeout http-keep-alive 600s
    option http-keep-alive
    maxconn $maxconn
frontend soulblast
    bind 127.0.0.1:$port
    stick-table type ip size 100k expire 60s store conn_cur
    tcp-request connection track-sc0 src
    tcp-request connection reject if { sc0_conn_cur gt $cap }
    http-request del-header X-Forwarded-For
    option forwardfor
    default_backend servers
backend servers
    balance roundrobin
    option httpchk GET /healthz
    http-reuse safe
$backends
CFG
pin_to "$balancer_cpus"
"${pin[@]}" haproxy -f "$dir/haproxy.cfg" -db >"$dir/haproxy.log" 2>&1 &
pids+=($!)
echo "haproxy $!" >>"$dir/pids"
for _ in $(seq 1 50); do
  healthy "$port" && break
  sleep 0.1
done
healthy "$port" || { echo "run-cluster: haproxy does not answer:" >&2; tail -5 "$dir/haproxy.log" >&2; exit 1; }

cat >"$dir/game-settings.toml" <<TOML
[cloud]
backend = "http"
[credentials.release]
client_id = "$client_id"
client_token = "$token"
server_url = "http://127.0.0.1:$port"
[credentials.test]
client_id = "$client_id"
client_token = "$token"
server_url = "http://127.0.0.1:$port"
TOML
chmod 600 "$dir/game-settings.toml"
echo "run-cluster: http://127.0.0.1:$port (haproxy) -> $servers servers on ports $((port + 1))..$((port + servers))"
echo "run-cluster: PostgreSQL $SB_TEST_POSTGRES, Redis $SB_TEST_REDIS"
echo "run-cluster: client id $client_id, token in $dir/client-token; a game's settings: $dir/game-settings.toml"
echo "run-cluster: logs in $dir; Ctrl-C stops everything"
# Until a signal, or until a server or the balancer stops by itself.
wait -n "${pids[@]}" || true
echo "run-cluster: a process ended by itself; stopping the rest" >&2

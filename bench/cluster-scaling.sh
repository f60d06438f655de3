#!/usr/bin/env bash
# How throughput grows with 1, 2 and 4 server processes behind haproxy when each part of the
# cluster has CPUs of its own on this one machine, so that adding a server adds server CPU and
# nothing else changes: the load tool, haproxy, PostgreSQL, Redis and every server are pinned
# to their own CPU sets (scripts/run-cluster.sh's SB_CLUSTER_*_CPUS), each server and haproxy
# with one thread per CPU. Each count runs twice (a fresh PostgreSQL and Redis each time), for
# the game's mix and for score posts alone. Per run: requests/s, posts/s, p99, errors, the
# load average, and the CPU each part used (cores, from /proc), with what the machine's other
# processes took of the run's CPUs and how many of each part's threads waited for a CPU, so
# that the part that limits is seen.
#   bench/cluster-scaling.sh [build-dir] [mix|posts ...]      (default: both)
# Environment:
#   SB_SCALING_SERVER_CPUS   one CPU list per server ("0 1 2 3"; the 1- and 2-server runs use
#                            the first ones)
#   SB_SCALING_BALANCER_CPUS haproxy's ("4-6"), SB_SCALING_POSTGRES_CPUS ("7-10"),
#   SB_SCALING_REDIS_CPUS ("11"), SB_SCALING_LOAD_CPUS the load tool's ("12-14")
#   SB_SCALING_PLAYERS (128; for score posts alone SB_SCALING_POST_PLAYERS, 256: a board of
#   more than 128 players is a skip list in Redis, as a real day's board is, while one of 128 or
#   fewer is a packed list whose ZADD scans it), SB_SCALING_SECONDS (10), SB_SCALING_COUNTS
#   ("1 2 4"),
#   SB_SCALING_ROUNDS (2)
#   SB_SCALING_NICE (0): the niceness of every part of the cluster and the load tool. Pinning
#   keeps the parts on their CPUs but not other programs off them: on a machine that others
#   share, a negative value (root only) gives the parts precedence on their own CPUs.
#   SB_SCALING_PORT (18950 and the 29 after it), SB_PG_PORT (55951), SB_REDIS_PORT (56951);
#   folders under build-dir/scaling.
set -euo pipefail
build=${1:-build/release}
shift || true
parts=("$@")
[[ ${#parts[@]} -gt 0 ]] || parts=(mix posts)
here=$(cd "$(dirname "$0")/.." && pwd)
load="$build/server/soulblast-load"
[[ -x "$load" && -x "$build/server/soulblast-server" ]] ||
  { echo "cluster-scaling: build soulblast-load and soulblast-server first" >&2; exit 1; }
command -v taskset >/dev/null || { echo "cluster-scaling: taskset (util-linux) is missing" >&2; exit 1; }
read -r -a server_cpus <<<"${SB_SCALING_SERVER_CPUS:-0 1 2 3}"
balancer_cpus=${SB_SCALING_BALANCER_CPUS:-4-6}
postgres_cpus=${SB_SCALING_POSTGRES_CPUS:-7-10}
redis_cpus=${SB_SCALING_REDIS_CPUS:-11}
load_cpus=${SB_SCALING_LOAD_CPUS:-12-14}
players=${SB_SCALING_PLAYERS:-128}
post_players=${SB_SCALING_POST_PLAYERS:-256}
seconds=${SB_SCALING_SECONDS:-10}
read -r -a counts <<<"${SB_SCALING_COUNTS:-1 2 4}"
rounds=${SB_SCALING_ROUNDS:-2}
niceness=${SB_SCALING_NICE:-0}
[[ "$niceness" =~ ^-?[0-9]+$ ]] || { echo "cluster-scaling: SB_SCALING_NICE must be a whole number" >&2; exit 2; }
port=${SB_SCALING_PORT:-18950}
export SB_PG_PORT=${SB_PG_PORT:-55951} SB_REDIS_PORT=${SB_REDIS_PORT:-56951}
dir=$(realpath -m "$build/scaling")
mkdir -p "$dir"
ulimit -n "$(ulimit -Hn)"

# Every CPU of a list such as "0-3,8", one a line.
cpus_of() {
  local part
  for part in ${1//,/ }; do
    if [[ "$part" =~ ^([0-9]+)-([0-9]+)$ ]]; then
      seq "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
    else
      echo "$part"
    fi
  done
}
all_cpus=$({
  for c in "${server_cpus[@]}" "$balancer_cpus" "$postgres_cpus" "$redis_cpus" "$load_cpus"; do
    cpus_of "$c"
  done
} | sort -n)
max_count=$(printf '%s\n' "${counts[@]}" | sort -n | tail -1)
((${#server_cpus[@]} >= max_count)) ||
  { echo "cluster-scaling: SB_SCALING_SERVER_CPUS names fewer sets than $max_count servers" >&2; exit 2; }
[[ -z "$(uniq -d <<<"$all_cpus")" ]] || { echo "cluster-scaling: the CPU sets overlap" >&2; exit 2; }
(($(tail -1 <<<"$all_cpus") < $(nproc))) ||
  { echo "cluster-scaling: this machine has $(nproc) CPUs; set SB_SCALING_*_CPUS to fit" >&2; exit 2; }
hz=$(getconf CLK_TCK)

loadavg() { cut -d' ' -f1-3 /proc/loadavg; }
# CPU ticks (user + system) of processes, all their threads.
ticks() {
  local t=0 p
  for p in "$@"; do
    [[ -r /proc/$p/stat ]] && t=$((t + $(awk '{ printf "%.0f", $14 + $15 }' "/proc/$p/stat" 2>/dev/null || echo 0)))
  done
  echo "$t"
}
# Nanoseconds that the processes' threads spent runnable but waiting for a CPU (schedstat).
waited() {
  local p
  for p in "$@"; do cat "/proc/$p/task/"*/schedstat 2>/dev/null || true; done |
    awk '{ t += $2 } END { printf "%.0f", t }'
}
# Ticks of the CPUs in the given lists, from /proc/stat: "tasks softirq steal" (tasks: user,
# nice and system time; softirq: interrupts, where much of loopback's TCP work is counted;
# steal: time the hypervisor gave to other machines). A process's own system time includes the
# interrupts that ran while it did, so the time of other processes is tasks + softirq - ours.
busy() {
  local list
  list=$(for c in "$@"; do cpus_of "$c"; done | sed 's/^/cpu/' | paste -sd'|')
  awk -v re="^($list)\$" '$1 ~ re { t += $2 + $3 + $4; i += $7 + $8; s += $9 }
    END { printf "%.0f %.0f %.0f\n", t, i, s }' /proc/stat
}
cores() { awk -v t="$1" -v hz="$hz" -v s="$2" 'BEGIN { printf "%.2f", t / hz / s }'; }

# Starts scripts/run-cluster.sh with $1 servers on $port and the ports after it; its pid in
# $cluster. Ports in the system's ephemeral range may be held for a minute by a connection
# that another program (or an earlier run) closed from one (TIME_WAIT): a start that fails is
# tried again twice, 10 and 20 ports further on.
start_cluster() {
  local n=$1 attempt at
  for attempt in 0 1 2; do
    at=$((port + 10 * attempt))
    SB_CLUSTER_SERVERS=$n SB_CLUSTER_PORT=$at SB_CLUSTER_DIR="$dir/cluster" SB_CLUSTER_LIMITS=off \
      SB_CLUSTER_SERVER_CPUS="${server_cpus[*]:0:$n}" SB_CLUSTER_BALANCER_CPUS="$balancer_cpus" \
      SB_CLUSTER_POSTGRES_CPUS="$postgres_cpus" SB_CLUSTER_REDIS_CPUS="$redis_cpus" \
      nice -n "$niceness" bash "$here/scripts/run-cluster.sh" "$build" >"$dir/cluster.out" 2>&1 &
    cluster=$!
    cluster_port=$at
    for _ in $(seq 1 300); do
      grep -q "Ctrl-C" "$dir/cluster.out" 2>/dev/null && return 0
      kill -0 "$cluster" 2>/dev/null || break
      sleep 0.1
    done
    stop_cluster
    echo "cluster-scaling: the cluster did not start on port $at:" >&2
    sed 's/^/    /' "$dir/cluster.out" >&2
  done
  return 1
}
stop_cluster() {
  kill -TERM "$cluster" 2>/dev/null || true
  wait "$cluster" 2>/dev/null || true
}
trap stop_cluster EXIT
pid_of() { awk -v n="$1" '$1 == n { print $2 }' "$dir/cluster/pids"; }
# PostgreSQL's postmaster and its children (the backends of the servers' pools).
postgres_pids() {
  local pm
  pm=$(pid_of postgres)
  echo "$pm" "$(ps -o pid= --ppid "$pm" | tr '\n' ' ')"
}

declare -A rate
# One run: $1 the mix (mix or posts), $2 the number of servers, $3 the round.
run() {
  local mix=$1 n=$2 round=$3 flags=() i count=$players
  if [[ "$mix" == posts ]]; then
    flags=(--posts-only)
    count=$post_players
  fi
  start_cluster "$n"
  local servers=() server_sets=()
  for i in $(seq 1 "$n"); do
    servers+=("$(pid_of "server-$i")")
    server_sets+=("${server_cpus[$((i - 1))]}")
  done
  local pg=()
  read -r -a pg <<<"$(postgres_pids)"
  local sets=("${server_sets[@]}" "$balancer_cpus" "$postgres_cpus" "$redis_cpus" "$load_cpus")
  local before_avg t0_servers=() t0_bal t0_pg t0_redis t0_tasks t0_irq t0_steal t1_servers=() out
  before_avg=$(loadavg)
  for i in "${!servers[@]}"; do t0_servers+=("$(ticks "${servers[$i]}")"); done
  local w0_servers w0_bal w0_pg w0_redis
  w0_servers=$(waited "${servers[@]}")
  w0_bal=$(waited "$(pid_of haproxy)")
  w0_pg=$(waited "${pg[@]}")
  w0_redis=$(waited "$(pid_of redis)")
  t0_bal=$(ticks "$(pid_of haproxy)")
  t0_pg=$(ticks "${pg[@]}")
  t0_redis=$(ticks "$(pid_of redis)")
  read -r t0_tasks t0_irq t0_steal < <(busy "${sets[@]}")
  local start_ns times_file="$dir/load.times"
  start_ns=$(date +%s%N)
  # The tool's own CPU: bash's time of the one child, into a file of its own.
  out=$({ TIMEFORMAT='%U %S'; time nice -n "$niceness" taskset -c "$load_cpus" "$load" --port "$cluster_port" \
    --client-id LocalClusterClient --client-token-file "$dir/cluster/client-token" \
    --players "$count" --seconds "$seconds" "${flags[@]}" 2>"$dir/load.err"; } 2>"$times_file") || true
  local elapsed
  elapsed=$(awk -v a="$start_ns" -v b="$(date +%s%N)" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
  read -r -a pg <<<"$(postgres_pids)"  # and backends that came during the run
  for i in "${!servers[@]}"; do t1_servers+=("$(ticks "${servers[$i]}")"); done
  local d_bal=$(($(ticks "$(pid_of haproxy)") - t0_bal))
  # Threads waiting for a CPU, on average over the run.
  local queued
  queued=$(awk -v s="$elapsed" -v a="$(($(waited "${servers[@]}") - w0_servers))" \
    -v b="$(($(waited "$(pid_of haproxy)") - w0_bal))" -v c="$(($(waited "${pg[@]}") - w0_pg))" \
    -v d="$(($(waited "$(pid_of redis)") - w0_redis))" \
    'BEGIN { printf "servers %.2f, haproxy %.2f, postgres %.2f, redis %.2f", a / s / 1e9, b / s / 1e9, c / s / 1e9, d / s / 1e9 }')
  local d_pg=$(($(ticks "${pg[@]}") - t0_pg)) d_redis=$(($(ticks "$(pid_of redis)") - t0_redis))
  local t1_tasks t1_irq t1_steal
  read -r t1_tasks t1_irq t1_steal < <(busy "${sets[@]}")
  local after_avg
  after_avg=$(loadavg)
  stop_cluster
  local d_load
  d_load=$(awk -v hz="$hz" '{ printf "%.0f", ($1 + $2) * hz }' "$times_file")
  local d_servers=0 per_server=""
  for i in "${!servers[@]}"; do
    local d=$((t1_servers[i] - t0_servers[i]))
    d_servers=$((d_servers + d))
    per_server+=" $(cores "$d" "$elapsed")/$(cpus_of "${server_sets[$i]}" | wc -l)"
  done
  local ours=$((d_servers + d_bal + d_pg + d_redis + d_load))
  local line requests p99 posts errors
  line=$(grep '^all player requests:' <<<"$out") || { echo "$out" >&2; cat "$dir/load.err" >&2; return 1; }
  # "all player requests: N  p99 X ms  max ...": the rate over the tool's elapsed time
  local tool_s
  tool_s=$(sed -n 's/.* players.*, \([0-9.]*\) s$/\1/p' <<<"$out" | head -1)
  requests=$(awk -v n="$(awk '{print $4}' <<<"$line")" -v s="$tool_s" 'BEGIN { printf "%.0f", n / s }')
  p99=$(awk '{print $6}' <<<"$line")
  posts=$(sed -n 's/^score posts: \([0-9]*\)\/s.*/\1/p' <<<"$out")
  errors=$(sed -n 's/^errors \([0-9]*\), lost saves \([0-9]*\), reordered saves \([0-9]*\)$/\1 errors, \2 lost, \3 reordered/p' <<<"$out")
  rate[$mix,$n,$round]=$requests
  # The busiest part: the largest share of its own CPUs used.
  local busiest
  busiest=$({
    for i in "${!servers[@]}"; do
      echo "server-$((i + 1)) $((t1_servers[i] - t0_servers[i])) $(cpus_of "${server_sets[$i]}" | wc -l)"
    done
    echo "haproxy $d_bal $(cpus_of "$balancer_cpus" | wc -l)"
    echo "postgres $d_pg $(cpus_of "$postgres_cpus" | wc -l)"
    echo "redis $d_redis $(cpus_of "$redis_cpus" | wc -l)"
    echo "load-tool $d_load $(cpus_of "$load_cpus" | wc -l)"
  } | awk -v hz="$hz" -v s="$elapsed" '{ u = $2 / hz / s / $3; if (u > best) { best = u; name = $1 } }
      END { printf "%s at %.0f %% of its CPUs", name, 100 * best }')
  echo "$mix: $n server(s), round $round: $requests requests/s, $posts posts/s, p99 $p99 ms, $errors (load average $before_avg before, $after_avg after)"
  echo "    cores used (of the set's): servers$per_server, haproxy $(cores "$d_bal" "$elapsed")/$(cpus_of "$balancer_cpus" | wc -l)," \
    "postgres $(cores "$d_pg" "$elapsed")/$(cpus_of "$postgres_cpus" | wc -l), redis $(cores "$d_redis" "$elapsed")/$(cpus_of "$redis_cpus" | wc -l)," \
    "load tool $(cores "$d_load" "$elapsed")/$(cpus_of "$load_cpus" | wc -l);" \
    "other processes on these CPUs $(cores $((t1_tasks - t0_tasks + t1_irq - t0_irq - ours)) "$elapsed")," \
    "interrupts $(cores $((t1_irq - t0_irq)) "$elapsed"), steal $(cores $((t1_steal - t0_steal)) "$elapsed"); busiest: $busiest"
  echo "    threads waiting for a CPU, on average: $queued, load tool" \
    "$(sed -n 's/^player threads waiting for a CPU, on average: //p' <<<"$out")"
}

echo "machine: $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1); $players players ($post_players for score posts alone), $seconds s a run, niceness $niceness"
echo "CPUs: servers ${server_cpus[*]}, haproxy $balancer_cpus, postgres $postgres_cpus, redis $redis_cpus, load tool $load_cpus"
for mix in "${parts[@]}"; do
  [[ "$mix" == mix || "$mix" == posts ]] || { echo "cluster-scaling: unknown part $mix (mix, posts)" >&2; exit 2; }
  for round in $(seq 1 "$rounds"); do
    for n in "${counts[@]}"; do run "$mix" "$n" "$round"; done
  done
done
for mix in "${parts[@]}"; do
  for round in $(seq 1 "$rounds"); do
    line="$mix, round $round, requests/s relative to 1 server:"
    for n in "${counts[@]}"; do
      line+=" $n: $(awk -v a="${rate[$mix,$n,$round]}" -v b="${rate[$mix,${counts[0]},$round]}" 'BEGIN { printf "%.2f", a / b }')"
    done
    echo "$line"
  done
done

#!/usr/bin/env bash
# PostgreSQL and Redis for the server's integration tests, on 127.0.0.1 only, with throw-away
# data folders.
#   eval "$(scripts/ci-services.sh start)"   starts both and prints SB_TEST_POSTGRES / SB_TEST_REDIS
#   scripts/ci-services.sh stop              stops both and removes their folders
# Ports: SB_PG_PORT (55432) and SB_REDIS_PORT (56379); folder: SB_SERVICES_DIR.
set -euo pipefail

base=${SB_SERVICES_DIR:-/tmp/sb-ci-services}
pgport=${SB_PG_PORT:-55432}
redisport=${SB_REDIS_PORT:-56379}
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[[ -n "$pgbin" ]] || { echo "ci-services: PostgreSQL is not installed" >&2; exit 1; }
command -v redis-server >/dev/null || { echo "ci-services: redis-server is not installed" >&2; exit 1; }

# initdb and the server refuse to run as root: run them as the postgres user then.
as_pg=()
if [[ $(id -u) -eq 0 ]]; then as_pg=(runuser -u postgres --); fi

stop() {
  if [[ -d "$base/pg" ]]; then
    "${as_pg[@]}" "$pgbin/pg_ctl" -D "$base/pg" -m fast -w stop >/dev/null 2>&1 || true
  fi
  redis-cli -h 127.0.0.1 -p "$redisport" shutdown nosave >/dev/null 2>&1 || true
  rm -rf "$base"
}

case "${1:-start}" in
  start)
    stop
    mkdir -p "$base/pg" "$base/pgsock" "$base/redis"
    if [[ $(id -u) -eq 0 ]]; then chown -R postgres "$base/pg" "$base/pgsock"; fi
    "${as_pg[@]}" "$pgbin/initdb" -D "$base/pg" -A trust -U soulblast -E UTF8 >"$base/initdb.log" 2>&1
    "${as_pg[@]}" "$pgbin/pg_ctl" -D "$base/pg" -l "$base/pg/server.log" -w -t 30 \
      -o "-c listen_addresses=127.0.0.1 -p $pgport -k $base/pgsock -c fsync=off" start >/dev/null
    "${as_pg[@]}" "$pgbin/createdb" -h 127.0.0.1 -p "$pgport" -U soulblast soulblast
    redis-server --bind 127.0.0.1 --port "$redisport" --dir "$base/redis" --save '' \
      --appendonly no --daemonize yes --pidfile "$base/redis.pid" --logfile "$base/redis.log"
    for _ in $(seq 1 50); do
      redis-cli -h 127.0.0.1 -p "$redisport" ping >/dev/null 2>&1 && break
      sleep 0.1
    done
    redis-cli -h 127.0.0.1 -p "$redisport" ping >/dev/null
    echo "export SB_TEST_POSTGRES='host=127.0.0.1 port=$pgport dbname=soulblast user=soulblast'"
    echo "export SB_TEST_REDIS=127.0.0.1:$redisport"
    ;;
  stop)
    stop
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# Starts soulblast-server on 127.0.0.1 in SQLite mode with a throw-away folder, then two game
# windows (two local accounts, two data folders) whose cloud is that server. The server stops
# when both windows have closed. Usage: scripts/run-server.sh [build-dir] [game options...]
# (for example --autoplay --runs 1 to let the bot play in both windows).
set -euo pipefail
build=${1:-build/release}
server="$build/server/soulblast-server"
game="$build/soulblast"
[[ -x "$server" && -x "$game" ]] || { echo "run-server: build $server and $game first" >&2; exit 1; }

dir=$(mktemp -d /tmp/soulblast-server.XXXXXX)
port=${SB_SERVER_PORT:-8787}
client_id=LocalServerClient
token=$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')  # never written to a log
hash=$(printf '%s' "$token" | "$server" --hash-token)
cat >"$dir/server.toml" <<TOML
[server]
host = "127.0.0.1"
port = $port
[storage]
mode = "sqlite"
sqlite_path = "$dir/server.db"
[[apps]]
client_id = "$client_id"
token_sha256 = "$hash"
TOML
"$server" --settings "$dir/server.toml" >"$dir/port" 2>"$dir/server.log" &
server_pid=$!
trap 'kill $server_pid 2>/dev/null || true; wait $server_pid 2>/dev/null || true; rm -rf "$dir"' EXIT
for _ in $(seq 1 50); do grep -q '^port' "$dir/port" 2>/dev/null && break; sleep 0.1; done

pids=()
for who in 玩家甲 玩家乙; do
  mkdir -p "$dir/$who"
  cat >"$dir/$who/settings.toml" <<TOML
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
[login]
display_name = "$who"
[data]
dir = "$dir/$who/data"
TOML
  "$game" --settings "$dir/$who/settings.toml" "${@:2}" &
  pids+=($!)
done
wait "${pids[@]}" || true

#!/usr/bin/env bash
# Serves the web game (build/web) from soulblast-server on 127.0.0.1 in SQLite mode with a
# throw-away folder, and prints the address to open. The page's cloud is that server: the app's
# client id and token go to web-settings.json beside index.html. Ctrl-C stops the server.
# Usage: scripts/run-web.sh [native-build-dir] [web-dir]   (SB_WEB_PORT: the port, 8787)
set -euo pipefail
build=${1:-build/release}
web=${2:-build/web}
server="$build/server/soulblast-server"
[[ -x "$server" ]] || { echo "run-web: build $server first" >&2; exit 1; }
[[ -f "$web/index.html" ]] || { echo "run-web: no $web/index.html (make web)" >&2; exit 1; }

dir=$(mktemp -d /tmp/soulblast-web.XXXXXX)
port=${SB_WEB_PORT:-8787}
client_id=LocalWebClient
token=$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')
hash=$(printf '%s' "$token" | "$server" --hash-token)
cat >"$dir/server.toml" <<TOML
[server]
host = "127.0.0.1"
port = $port
[storage]
mode = "sqlite"
sqlite_path = "$dir/server.db"
[web]
root = "$(cd "$web" && pwd)"
[[apps]]
client_id = "$client_id"
token_sha256 = "$hash"
TOML
printf '{"clientId": "%s", "clientToken": "%s"}\n' "$client_id" "$token" >"$web/web-settings.json"
"$server" --settings "$dir/server.toml" >"$dir/port" 2>"$dir/server.log" &
server_pid=$!
trap 'kill $server_pid 2>/dev/null || true; wait $server_pid 2>/dev/null || true; rm -rf "$dir"' EXIT
for _ in $(seq 1 50); do grep -q '^port' "$dir/port" 2>/dev/null && break; sleep 0.1; done
if ! grep -q '^port' "$dir/port"; then
  echo "run-web: the server did not start:" >&2
  cat "$dir/server.log" >&2
  exit 1
fi
echo "The web game: http://127.0.0.1:$port/   (Ctrl-C stops the server; log: $dir/server.log)"
wait $server_pid

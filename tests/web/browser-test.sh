#!/usr/bin/env bash
# The web build in headless chromium against soulblast-server on loopback (SQLite mode, a
# throw-away folder): installs playwright-core from npm into NODE_DIR (once; it never downloads
# a browser: the test uses the chromium on PATH), copies the web build with the page's settings
# file (the app's client id and a fresh token) into the folder the server serves, and runs
# browser-test.js. Exits 77 (skipped) when there is no chromium.
#   usage: browser-test.sh SERVER WEB_BUILD_DIR NODE_DIR OUT_DIR
set -euo pipefail
server=$1 web=$2 nodedir=$3 out=$4
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v chromium >/dev/null && ! command -v chromium-browser >/dev/null; then
  echo "browser-test: SKIPPED: no chromium on PATH (scripts/install-deps.sh ci installs it)"
  exit 77
fi
[[ -x $server ]] || { echo "browser-test: no server at $server (build soulblast-server first)" >&2; exit 1; }
[[ -f $web/index.html && -f $web/soulblast_web.wasm ]] ||
  { echo "browser-test: no web build in $web (cmake --build build/web --target soulblast_web)" >&2; exit 1; }

mkdir -p "$nodedir"
if ! cmp -s "$here/package-lock.json" "$nodedir/package-lock.json" || [[ ! -d $nodedir/node_modules/playwright-core ]]; then
  cp "$here/package.json" "$here/package-lock.json" "$nodedir/"
  (cd "$nodedir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi

dir=$(mktemp -d /tmp/soulblast-browser.XXXXXX)
pid=
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir -p "$dir/www"
cp -r "$web/index.html" "$web/soulblast_web.js" "$web/soulblast_web.wasm" "$web/assets" "$dir/www/"
token=$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')  # never written to a log
hash=$(printf '%s' "$token" | "$server" --hash-token)
# The same page in a folder without the settings file: it plays offline.
mkdir -p "$dir/www/offline"
cp -r "$web/index.html" "$web/soulblast_web.js" "$web/soulblast_web.wasm" "$web/assets" "$dir/www/offline/"
printf '{"clientId": "BrowserTestClient", "clientToken": "%s"}\n' "$token" >"$dir/www/web-settings.json"
cat >"$dir/server.toml" <<TOML
[server]
host = "127.0.0.1"
port = 0
[storage]
mode = "sqlite"
sqlite_path = "$dir/server.db"
[[apps]]
client_id = "BrowserTestClient"
token_sha256 = "$hash"
TOML
"$server" --settings "$dir/server.toml" --web "$dir/www" >"$dir/port" 2>"$dir/server.log" &
pid=$!
for _ in $(seq 1 100); do grep -q '^port' "$dir/port" 2>/dev/null && break; sleep 0.1; done
port=$(awk '/^port/ {print $2; exit}' "$dir/port")
[[ -n $port ]] || { echo "browser-test: the server did not start:" >&2; cat "$dir/server.log" >&2; exit 1; }
NODE_PATH="$nodedir/node_modules" node "$here/browser-test.js" "http://127.0.0.1:$port" "$out" \
  "http://127.0.0.1:$port/offline" || {
  echo "browser-test: the server's log:" >&2
  tail -n 40 "$dir/server.log" >&2
  exit 1
}

#!/usr/bin/env bash
# Installs the web build into a fresh prefix and serves what was installed with soulblast-server:
# the installed folder must hold the page, its program and exactly the files of its asset
# manifest (no settings file, no stray files), the large pictures re-encoded at their pixel
# size, and the server must answer every one of them byte for byte.
#   web-install-test.sh WEB_BUILD_DIR SERVER
set -euo pipefail
build=$1 server=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)
[[ -x $server ]] || { echo "web-install-test: no server at $server (build soulblast-server first)" >&2; exit 1; }
work=$(mktemp -d)
pid=
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
prefix=$work/prefix
web=$prefix/share/soulblast-server/web

cmake --install "$build" --prefix "$prefix" --component web >"$work/install.txt"
for f in share/doc/soulblast-web/copyright share/doc/soulblast-web/changelog.Debian.gz; do
  [[ -f $prefix/$f ]] || { echo "web-install-test: $f was not installed" >&2; exit 1; }
done

cat >"$work/server.toml" <<TOML
[server]
host = "127.0.0.1"
port = 0
[storage]
mode = "sqlite"
sqlite_path = "$work/server.db"
TOML
(cd / && exec "$server" --settings "$work/server.toml" --web "$web") >"$work/port" 2>"$work/server.log" &
pid=$!
for _ in $(seq 1 100); do grep -q '^port' "$work/port" 2>/dev/null && break; sleep 0.1; done
port=$(awk '/^port/ {print $2; exit}' "$work/port")
[[ -n $port ]] || { echo "web-install-test: the server did not start:" >&2; cat "$work/server.log" >&2; exit 1; }

/usr/bin/python3 - "$web" "$here/../assets/Pic" "http://127.0.0.1:$port" <<'PY'
import json, os, struct, sys, urllib.request

web, source_pic, url = sys.argv[1:]
fail = []
manifest = json.load(open(os.path.join(web, "assets/manifest.json")))
expected = {"index.html", "soulblast_web.js", "soulblast_web.wasm", "assets/manifest.json"}
expected |= {"assets/" + p for p, _, _ in manifest["pictures"]}
expected |= {"assets/" + s for s in manifest["sounds"]}
installed = {os.path.relpath(os.path.join(d, f), web) for d, _, fs in os.walk(web) for f in fs}
for f in sorted(expected - installed):
    fail.append(f"missing: {f}")
for f in sorted(installed - expected):
    fail.append(f"not in the manifest: {f}")

for p, w, h in manifest["pictures"]:
    path = os.path.join(web, "assets", p)
    if os.path.exists(path):
        with open(path, "rb") as f:
            size = struct.unpack(">II", f.read(24)[16:24])
        if size != (w, h):
            fail.append(f"{p}: {size[0]}x{size[1]}, the manifest says {w}x{h}")

def total(folder):
    return sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(folder) for f in fs)
before, after = total(source_pic), total(os.path.join(web, "assets/Pic"))
if after >= before:
    fail.append(f"the installed pictures were not re-encoded: {after} bytes, {before} in assets/Pic")

for f in sorted(expected & installed):
    with urllib.request.urlopen(f"{url}/{f}") as r:
        body, mime = r.read(), r.headers.get("Content-Type", "")
    if body != open(os.path.join(web, f), "rb").read():
        fail.append(f"/{f}: the server's answer differs from the installed file")
    if f.endswith(".wasm") and mime != "application/wasm":
        fail.append(f"/{f}: Content-Type {mime}")
with urllib.request.urlopen(url + "/") as r:
    if r.read() != open(os.path.join(web, "index.html"), "rb").read():
        fail.append("/ is not the installed index.html")

for line in fail:
    print("web-install-test: " + line, file=sys.stderr)
if fail:
    sys.exit(1)
print(f"web-install-test: {len(installed)} files installed and served; pictures {before} -> {after} bytes")
PY

#!/usr/bin/env bash
# The bytes a browser with a cold cache downloads for the web game in DIR (build/web) when it
# takes every file there, as soulblast-server sends them: gzipped (level 9) where the server
# compresses the type, as they are otherwise. Usage: scripts/web-size.sh [DIR]
set -euo pipefail
dir=${1:-build/web}
[[ -f "$dir/index.html" ]] || { echo "web-size: no $dir/index.html (make web)" >&2; exit 1; }
total=0
report() { printf '  %-28s %10d bytes\n' "$1" "$2"; }
for part in index.html soulblast_web.js soulblast_web.wasm assets; do
  bytes=0
  while IFS= read -r -d '' f; do
    case "$f" in
      *.gz | */web-settings.json) continue ;;
      *.html | *.js | *.json | *.wasm | *.wav | *.svg | *.txt | *.css) n=$(gzip -9c "$f" | wc -c) ;;
      *) n=$(stat -c %s "$f") ;;
    esac
    bytes=$((bytes + n))
  done < <(find "$dir/$part" -type f -print0)
  report "$part" "$bytes"
  total=$((total + bytes))
done
report "total" "$total"
limit=$((10 * 1024 * 1024))
if ((total > limit)); then
  echo "web-size: the first download is over 10 MB" >&2
  exit 1
fi

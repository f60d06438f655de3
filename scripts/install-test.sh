#!/usr/bin/env bash
# Installs a build tree into a fresh prefix and runs what was installed from / with a fresh home:
# the game headless for 10 frames on the installed assets (its log must say so and be in the
# state folder), then once more with a screenshot, which opens the installed window module (when
# the tree has one), once on the server backend, which opens the installed cloud module (when the
# tree has one), the installed server's --version when the tree has a server, and a short run
# of the installed load tool (its in-process server on SQLite) when the tree has that.
#   install-test.sh BUILD_DIR server|noserver [load|noload]
set -euo pipefail
build=$(cd "$1" && pwd)
server=${2:-noserver}
load=${3:-noload}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >"$work/install.txt"
for f in bin/soulblast share/soulblast/icon.png share/soulblast/Pic share/soulblast/Sound \
         share/applications/soulblast.desktop share/icons/hicolor/256x256/apps/soulblast.png \
         share/metainfo/local.soulblast.Soulblast.metainfo.xml share/doc/soulblast/copyright \
         share/doc/soulblast/changelog.Debian.gz share/man/man6/soulblast.6.gz; do
  [[ -e $prefix/$f ]] || { echo "install-test: $f was not installed" >&2; exit 1; }
done

cd /
env HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/share" \
    XDG_STATE_HOME="$work/home/state" \
    "$prefix/bin/soulblast" --headless --mute --frames 10 2>"$work/game.txt" || {
  echo "install-test: the installed game failed:" >&2
  cat "$work/game.txt" >&2
  exit 1
}
log=$work/home/state/soulblast/soulblast.log
grep -q "assets in $prefix/share/soulblast" "$log" || {
  echo "install-test: the installed game did not use the installed assets:" >&2
  cat "$work/game.txt" >&2
  exit 1
}
grep -q "desktop: starting in LoginScene" "$log"
echo "install-test: the game ran from / on $prefix/share/soulblast"

module=$prefix/lib/soulblast/soulblast-window.so
if [[ -e $build/soulblast-window.so ]]; then
  [[ -f $module ]] || { echo "install-test: the window module was not installed in $module" >&2; exit 1; }
  env HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/share" \
      XDG_STATE_HOME="$work/home/state" LD_DEBUG=libs \
      "$prefix/bin/soulblast" --headless --mute --frames 10 --screenshot "$work/shot.png" \
      2>"$work/shot.txt" || {
    echo "install-test: the installed game failed to draw:" >&2
    grep -v "^ *[0-9]*:" "$work/shot.txt" >&2
    exit 1
  }
  grep -q "calling init: .*/lib/soulblast/soulblast-window.so$" "$work/shot.txt" || {
    echo "install-test: the installed game did not draw with $module" >&2
    exit 1
  }
  [[ -s $work/shot.png ]] || { echo "install-test: no screenshot from the installed game" >&2; exit 1; }
  echo "install-test: the game drew with the installed $module"
fi

cloud=$prefix/lib/soulblast/soulblast-http.so
if [[ -e $build/soulblast-http.so ]]; then
  [[ -f $cloud ]] || { echo "install-test: the cloud module was not installed in $cloud" >&2; exit 1; }
  # The server backend (no server needs to answer for a few frames) opens the installed client.
  printf '[cloud]\nbackend = "http"\n' >"$work/http.toml"
  env HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/share" \
      XDG_STATE_HOME="$work/home/state" LD_DEBUG=libs \
      "$prefix/bin/soulblast" --headless --mute --frames 10 --settings "$work/http.toml" \
      --data-dir "$work/http-data" 2>"$work/http.txt" || {
    echo "install-test: the installed game failed on the server backend:" >&2
    grep -v "^ *[0-9]*:" "$work/http.txt" >&2
    exit 1
  }
  grep -q "calling init: .*/lib/soulblast/soulblast-http.so$" "$work/http.txt" || {
    echo "install-test: the installed game did not open $cloud" >&2
    exit 1
  }
  echo "install-test: the game ran on the server backend with the installed $cloud"
fi

if [[ $server == server ]]; then
  [[ -x $prefix/bin/soulblast-server && -f $prefix/share/soulblast-server/migrations/001_init.sql &&
     -f $prefix/share/doc/soulblast-server/copyright && -f $prefix/share/man/man1/soulblast-server.1.gz ]] || {
    echo "install-test: the server, its migrations, its copyright file or its manual page were not installed" >&2
    exit 1
  }
  version=$("$prefix/bin/soulblast-server" --version)
  [[ $version =~ ^soulblast-server\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || {
    echo "install-test: the installed server said '$version'" >&2
    exit 1
  }
  echo "install-test: $version"
fi

if [[ $load == load ]]; then
  [[ -x $prefix/bin/soulblast-load ]] || { echo "install-test: the load tool was not installed" >&2; exit 1; }
  "$prefix/bin/soulblast-load" --players 2 --seconds 1 >"$work/load.txt" 2>"$work/load.err" || {
    echo "install-test: the installed load tool failed:" >&2
    cat "$work/load.txt" "$work/load.err" >&2
    exit 1
  }
  grep -q "^errors 0, lost saves 0, reordered saves 0" "$work/load.txt" || {
    echo "install-test: the installed load tool's run was not clean:" >&2
    cat "$work/load.txt" >&2
    exit 1
  }
  echo "install-test: the installed load tool ran 2 players for 1 s"
fi

#!/usr/bin/env bash
# Builds the Debian packages of a build tree with CPack into a scratch folder and runs lintian
# on them: any error or warning fails. Two tags are expected and left out:
# - initial-upload-closes-no-bugs: the packages are not uploaded to Debian, so no bug to close;
# - package-section-games-but-contains-no-game: a test build installs the game in bin/ (the
#   package preset of `make package` puts it in /usr/games);
# - maintscript-calls-ldconfig: a test build installs the window module in /usr/lib/soulblast/,
#   for which CPack adds ldconfig to the maintainer scripts (the package preset puts it in
#   /usr/lib/games/soulblast/, where it does not).
#   package-lint.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.txt" 2>&1 || {
  echo "package-lint: cpack failed:" >&2
  cat "$work/cpack.txt" >&2
  exit 1
}
shopt -s nullglob
debs=("$work"/*.deb)
((${#debs[@]} > 0)) || { echo "package-lint: cpack made no .deb" >&2; exit 1; }
lintian --fail-on error,warning \
  --suppress-tags initial-upload-closes-no-bugs,package-section-games-but-contains-no-game,maintscript-calls-ldconfig \
  "${debs[@]}"
echo "package-lint: lintian passes ${debs[*]##*/}"

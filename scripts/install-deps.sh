#!/usr/bin/env bash
# Installs the Debian packages one purpose needs, only those missing, and says nothing when
# everything is present. Works as root and through sudo.
#   install-deps.sh play   building and playing the game (`make run`)
#   install-deps.sh test   the above, plus the test suite and benchmarks (`make test`; its
#                          WebAssembly part needs emscripten and nodejs)
#   install-deps.sh ci     the above, plus the fuzzers' clang and the PostgreSQL and Redis servers
#                          of the cluster tests, chromium with npm for the browser test of the
#                          web build (`.ci/run`; about 290 MB, so `make test` skips that test
#                          with a message where chromium is absent), lintian for the packages'
#                          test (left out where lintian is absent), and the balancer of
#                          `make run-cluster`
set -euo pipefail

purpose=${1:-test}
play=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev libfontconfig-dev
  libfreetype-dev libharfbuzz-dev
  fonts-wqy-microhei
  libsqlite3-dev libtomlplusplus-dev nlohmann-json3-dev libcli11-dev libspdlog-dev
  libcpp-httplib-dev libssl-dev libabsl-dev libboost-dev zlib1g-dev
)
test=(
  libgtest-dev libbenchmark-dev libgmp-dev
  xvfb xauth locales-all python3-pil time tzdata
  desktop-file-utils appstream
  libpq-dev libhiredis-dev
  emscripten nodejs googletest
)
ci=(
  clang libclang-rt-14-dev
  postgresql redis-server redis-tools haproxy
  chromium npm
  lintian
)
case "$purpose" in
  play) packages=("${play[@]}") ;;
  test) packages=("${play[@]}" "${test[@]}") ;;
  ci) packages=("${play[@]}" "${test[@]}" "${ci[@]}") ;;
  *)
    echo "install-deps: unknown purpose '$purpose' (play, test or ci)" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  # A Node.js from another source (NodeSource, say) brings its own npm and conflicts with
  # Debian's npm package.
  if [[ $p == npm ]] && command -v npm >/dev/null 2>&1; then continue; fi
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi
echo "install-deps ($purpose): installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"

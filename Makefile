# Quick start: `make run` plays the game, `make test` runs the tests. `make help` lists the rest.
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: help deps deps-play deps-ci configure build game run test test-web test-asan bench package package-web clean

help:
	@echo "make run          build the game alone (build/play) and open its window; ARGS=... go to it"
	@echo "make game         build the game alone, as a player would (warnings are not errors)"
	@echo "make build        build everything (build/release): game, server, tests and benchmarks"
	@echo "make test         build everything (build/release) and run the test suite, then test-web"
	@echo "make test-web     the suites without services built to WebAssembly (build/web), under node"
	@echo "make test-asan    the test suite under AddressSanitizer and UndefinedBehaviorSanitizer"
	@echo "make bench        every benchmark suite (release build)"
	@echo "make bench-web    the heavy field's frame in the WebAssembly build under node against native"
	@echo "make package      Debian packages of the game and the server in build/package/packages"
	@echo "make package-web  Debian package of the browser game in build/web-package/packages"
	@echo "make autoplay     the bot, headless (AUTOPLAY_ARGS=...)"
	@echo "make balance      build/balance/index.html: charts of many bot sessions"
	@echo "make fuzz         the libFuzzer targets (clang), FUZZ_SECONDS each"
	@echo "make soak         the bot for many runs under sanitizers with failing services"
	@echo "make soak-short   a short soak (part of .ci/run)"
	@echo "make run-server   a local cloud server and two game windows sharing its board"
	@echo "make web          the browser game in build/web (WebAssembly), with its download size"
	@echo "make run-web      make web, then serve it from a local server and print the address"
	@echo "make run-cluster  PostgreSQL, Redis, three servers and haproxy on loopback (Ctrl-C stops)"
	@echo "make clean        remove build/"
	@echo "make deps-play    install the Debian packages playing needs (make deps: and the tests',"
	@echo "                  make deps-ci: and those of .ci/run)"
	@echo "Packages: make run installs what playing needs, make test what the tests need,"
	@echo ".ci/run and make run-cluster the rest (clang, PostgreSQL, Redis, haproxy: see scripts/install-deps.sh)."

deps-play:
	@bash scripts/install-deps.sh play

deps:
	@bash scripts/install-deps.sh test

deps-ci:
	@bash scripts/install-deps.sh ci

game: deps-play
	@cmake --preset play >/dev/null
	@cmake --build build/play -j $(JOBS) --target soulblast

run: game
	./build/play/soulblast $(ARGS)

configure: deps
	@cmake --preset release >/dev/null

build: configure
	@cmake --build build/release -j $(JOBS)

test: build
	ctest --test-dir build/release --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-web

# The WebAssembly build (Debian's emscripten) of the suites that need no services, run by node.
test-web: deps
	@cmake --preset web >/dev/null
	@cmake --build build/web -j $(JOBS) --target web_tests
	ctest --test-dir build/web --output-on-failure -j $(JOBS) -L web

test-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build build/asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build/asan --output-on-failure -j $(JOBS)

bench: build
	@for b in build/release/bench/bench_*; do echo "== $$b"; $$b; done

.PHONY: bench-web
bench-web: configure
	@cmake --build build/release -j $(JOBS) --target bench_run
	@cmake --preset web >/dev/null
	@cmake --build build/web -j $(JOBS) --target bench_run
	@bash bench/web-vs-native.sh build/release/bench/bench_run build/web/bench/bench_run.js

# The .deb files (CPack, cmake/Package.cmake): build/package/packages/soulblast_*.deb and
# soulblast-server_*.deb. `sudo apt install ./build/package/packages/soulblast_*.deb` installs one.
package: deps-play
	@cmake --preset package >/dev/null
	@cmake --build build/package -j $(JOBS) --target package

# The browser game's package (cmake/WebInstall.cmake): build/web-package/packages/soulblast-web_*.deb,
# architecture all, which installs the page for soulblast-server to serve. Needs emscripten.
package-web: deps
	@cmake --preset web-package >/dev/null
	@cmake --build build/web-package -j $(JOBS) --target package

clean:
	rm -rf build

# libFuzzer targets (clang) in build/fuzz, then a short run of each through ctest.
# Longer local runs: build/fuzz/fuzz/fuzz_<name> -max_total_time=600 build/fuzz/fuzz/corpus/fuzz_<name>
FUZZ_SECONDS ?= 20
# -fno-sanitize=function: clang 14 cannot compile coroutines with that check and coverage
# together ("Cannot represent a difference across sections"); the other checks stay.
FUZZ_FLAGS := -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1
.PHONY: fuzz
fuzz: deps-ci
	@CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=Debug -DSB_FUZZ=ON \
	  -DSB_TESTS=OFF -DSB_BENCH=OFF -DSB_DESKTOP=OFF -DSB_SERVER=ON \
	  -DSB_FUZZ_SECONDS=$(FUZZ_SECONDS) -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" >/dev/null
	@cmake --build build/fuzz -j $(JOBS) --target fuzz_mynumber fuzz_profile fuzz_settings fuzz_api
	ctest --test-dir build/fuzz --output-on-failure -j 4

# The bot: AUTOPLAY_ARGS are passed on (for example --runs 3 --difficulty 1,1,64 --super).
AUTOPLAY_ARGS ?= --runs 3
.PHONY: autoplay balance
autoplay: build
	./build/release/soulblast --autoplay --headless $(AUTOPLAY_ARGS)

# The balance page build/balance/index.html (many seeded bot sessions, a few minutes).
balance: build
	@bash scripts/balance.sh $(CURDIR)/build/release/soulblast $(CURDIR)/build/balance

# The soak: the autoplay bot for SOAK_RUNS runs under ASan+UBSan with 5 % of service calls
# failing, in SOAK_SHARDS processes, with the souls' books checked (scripts/soak.sh,
# tools/books.py), then the SIGKILL test with SOAK_KILLS kills. soak-short: 2 shards of 3 runs.
SOAK_RUNS ?= 1000
SOAK_SHARDS ?= 10
SOAK_KILLS ?= 3000
.PHONY: soak soak-short
soak: deps
	@cmake --preset asan >/dev/null
	@cmake --build build/asan -j $(JOBS) --target soulblast test_hardening
	bash scripts/soak.sh build/asan/soulblast $(SOAK_RUNS) $(SOAK_SHARDS)
	SB_KILL_COUNT=$(SOAK_KILLS) build/asan/tests/test_hardening --gtest_filter='KillDuringSave.*'

soak-short: deps
	@cmake --preset asan >/dev/null
	@cmake --build build/asan -j $(JOBS) --target soulblast
	bash scripts/soak.sh build/asan/soulblast 6 2

# A local cloud server on 127.0.0.1 (SQLite mode, throw-away folder) and two game windows
# pointed at it: both share one daily leaderboard. Stops the server when the windows close.
# ARGS go to both games (for example ARGS="--autoplay --runs 1").
run-server: build
	@bash scripts/run-server.sh build/release $(ARGS)

# A cluster on loopback: PostgreSQL and Redis (folders under build/release/cluster), three
# soulblast-server processes in cluster mode and haproxy in front of them; prints the address
# and stops everything on Ctrl-C (scripts/run-cluster.sh; SB_CLUSTER_SERVERS=N for another count).
.PHONY: run-cluster
run-cluster: deps-ci
	@cmake --preset release >/dev/null
	@cmake --build build/release -j $(JOBS) --target soulblast-server
	@bash scripts/run-cluster.sh build/release

# The browser game: build/web/index.html, soulblast_web.js and .wasm, assets/ (the large
# pictures re-encoded to 256 colours), then the size of the whole first download (at most 10 MB).
.PHONY: web run-web
web: deps
	@cmake --preset web >/dev/null
	@cmake --build build/web -j $(JOBS) --target soulblast_web
	@/usr/bin/python3 tools/web-pictures.py build/web/assets/Pic
	@bash scripts/web-size.sh build/web

# The browser game served by soulblast-server on 127.0.0.1 (SQLite mode, throw-away folder).
run-web: web configure
	@cmake --build build/release -j $(JOBS) --target soulblast-server
	@bash scripts/run-web.sh build/release build/web

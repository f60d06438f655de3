# Quick start: `make run` plays the game, `make test` runs the tests.
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: deps configure build run test test-asan bench clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake --preset release >/dev/null

build: configure
	@cmake --build build/release -j $(JOBS)

run: build
	./build/release/soulblast $(ARGS)

test: build
	ctest --test-dir build/release --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build build/asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build/asan --output-on-failure -j $(JOBS)

bench: build
	@for b in build/release/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf build

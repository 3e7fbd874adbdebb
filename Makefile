# Thin wrapper over CMake presets. `make play` runs the game, `make test` runs the tests.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: play test bench deps build-release build-test build-bench format clean

deps:
	./scripts/deps.sh

build-release: deps
	cmake --preset release
	cmake --build build/release -j $(JOBS)

play: build-release
	./build/release/tossaro $(ARGS)

build-test: deps
	cmake --preset test
	cmake --build build/test -j $(JOBS)

test: build-test
	ctest --test-dir build/test --output-on-failure -j $(JOBS)

build-bench: deps
	cmake --preset bench
	cmake --build build/bench -j $(JOBS)

bench: build-bench
	./build/bench/bench/tossaro_bench

format:
	find src tests bench tools -name '*.[ch]pp' | xargs clang-format -i

clean:
	rm -rf build

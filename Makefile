# Thin wrapper over CMake presets. `make play` runs the game, `make test` runs the tests.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Seconds each fuzzer runs: `make fuzz` explores, `make test` checks that nothing it knows of
# (saved reproducers, the corpus, a few seconds of new inputs from a fixed seed) crashes.
FUZZ_SECONDS ?= 60
FUZZ_TEST_SECONDS ?= 4
# Seconds of each long soak test of `make soak`.
TOSSARO_SOAK_SECONDS ?= 600

.PHONY: play test bench fuzz soak deps build-release build-test build-bench build-fuzz format clean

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

test: build-test build-fuzz
	ctest --test-dir build/test --output-on-failure -j $(JOBS)
	FUZZ_SEED=1 ./tests/fuzz/run.sh build/fuzz $(FUZZ_TEST_SECONDS) $(JOBS)

# The fuzzers, built with clang: only the game's libraries and the harnesses (tests/fuzz).
build-fuzz: deps
	cmake --preset fuzz
	cmake --build build/fuzz --target fuzzers -j $(JOBS)

fuzz: build-fuzz
	./tests/fuzz/run.sh build/fuzz $(FUZZ_SECONDS) $(JOBS)

soak: build-test
	TOSSARO_SOAK_SECONDS=$(TOSSARO_SOAK_SECONDS) ctest --test-dir build/test -L soak --no-tests=error \
		--output-on-failure -j $(JOBS) --timeout $$(( $(TOSSARO_SOAK_SECONDS) + 600 ))

build-bench: deps
	cmake --preset bench
	cmake --build build/bench -j $(JOBS)

bench: build-bench
	./build/bench/bench/tossaro_bench

format:
	find src tests bench tools -name '*.[ch]pp' | xargs clang-format -i

clean:
	rm -rf build

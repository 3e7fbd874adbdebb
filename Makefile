# Thin wrapper over CMake presets. `make play` runs the game, `make test` runs the tests.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Seconds each fuzzer runs: `make fuzz` explores, `make test` checks that nothing it knows of
# (saved reproducers, the corpus, a few seconds of new inputs from a fixed seed) crashes.
FUZZ_SECONDS ?= 60
FUZZ_TEST_SECONDS ?= 4
# Seconds of each long soak test of `make soak`.
TOSSARO_SOAK_SECONDS ?= 600

.PHONY: play test bench fuzz soak deps build-release build-test build-bench build-fuzz format clean \
	level-report build-level-report web web-serve web-test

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

test: build-test build-fuzz build-level-report
	ctest --test-dir build/test --output-on-failure -j $(JOBS)
	FUZZ_SEED=1 ./tests/fuzz/run.sh build/fuzz $(FUZZ_TEST_SECONDS) $(JOBS)
	$(MAKE) --no-print-directory level-report LEVEL_REPORT_ARGS=--recorded
	./tests/web/run.sh $(JOBS)

# The level report: every level's rules, margins and difficulty, and the difficulty plot.
# `make test` measures the recorded solutions (the from-scratch search costs about 35 minutes of
# processor time); `make level-report` searches too and rewrites each level's search effort file
# (content/solution/<level>.search.json). Built optimised: the report plays tens of
# thousands of throws, which the sanitizer build would take many times longer over.
LEVEL_REPORT_ARGS ?=
build-level-report: deps
	cmake --preset release
	cmake --build build/release --target level_report -j $(JOBS)

level-report: build-level-report
	./build/release/level_report -j $(JOBS) $(LEVEL_REPORT_ARGS) \
		--table build/release/level_report.txt --plot build/release/level_report.png

# The browser version (build/web): `make web-serve` serves it on http://127.0.0.1:8080/.
WEB_PORT ?= 8080
web:
	./scripts/web-build.sh $(JOBS)

web-serve: web
	node tests/web/serve.mjs build/web $(WEB_PORT)

# The browser test alone (part of `make test`).
web-test:
	./tests/web/run.sh $(JOBS)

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

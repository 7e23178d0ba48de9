# The two commands a newcomer needs: `make run` and `make test`.
BUILD_DIR := build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# The build directories and their settings are CMake presets (CMakePresets.json):
# default (build/), asan, tsan, clang and fuzz.

.PHONY: all configure run test test-asan test-tsan check-clang windows-test bench fuzz format format-check tidy bazel-test bazel-cache-test bazel-remote-test example

all: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

configure:
	@test -f $(BUILD_DIR)/CMakeCache.txt || cmake --preset default

# Builds only what it runs: the suite program and the tool.
run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target golden_rook rook
	./$(BUILD_DIR)/golden_rook $(ARGS)

test: all
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan:
	@test -f build-asan/CMakeCache.txt || cmake --preset asan
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# The runner's tests and the suite's parallel runs under ThreadSanitizer.
test-tsan:
	@test -f build-tsan/CMakeCache.txt || cmake --preset tsan
	cmake --build build-tsan -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --test-dir build-tsan --output-on-failure -j $(JOBS)

# Everything built with clang++, warnings as errors (g++ builds it in `make test`).
check-clang:
	@test -f build-clang/CMakeCache.txt || cmake --preset clang
	cmake --build build-clang -j $(JOBS)

# The Windows cross build (MinGW-w64, build-windows/): the runner, its tests, the
# suite and the tool built for Windows, then the runner's tests, the scenarios and
# the case files run under wine (see cmake/windows_test.sh).
windows-test:
	cmake/windows_test.sh build-windows $(JOBS)

# The benchmark figures: four ratios of two medians measured side by side
# (BENCH_RUNS interleaved runs of each variant, 15 by default), the diff's
# memory, a size measured once, the time of wildcard matching, the times of
# redaction, generated cases at scale (BENCH_SCALE_RUNS rounds, 5 by default), and a
# generated transcript against the same runs as a case file and in cram.
bench: configure
	bash bench/peers/install.sh
	cmake --build $(BUILD_DIR) -j $(JOBS) --target bench_programs
	$(BUILD_DIR)/bench/bench_suite_overhead
	$(BUILD_DIR)/bench/bench_output_throughput
	$(BUILD_DIR)/bench/bench_runner_scale
	$(BUILD_DIR)/bench/bench_diff_memory
	$(BUILD_DIR)/bench/bench_golden_match
	$(BUILD_DIR)/bench/bench_redaction
	$(BUILD_DIR)/bench/bench_scale_cases
	$(BUILD_DIR)/bench/bench_transcript_runs

# Every fuzz target for FUZZ_SECONDS seconds each, one at a time, on scratch copies
# of its seed corpus; fails when any target finds a crash (see fuzz/run_targets.sh).
FUZZ_SECONDS ?= 60
FUZZ_CXX ?= clang++
fuzz:
	@test -f build-fuzz/CMakeCache.txt || cmake --preset fuzz -DCMAKE_CXX_COMPILER=$(FUZZ_CXX)
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	fuzz/run_targets.sh build-fuzz $(FUZZ_SECONDS)

# Every C++ source and header of the project, as git knows them.
SOURCES = $(shell git ls-files '*.cpp' '*.hpp')

format:
	clang-format -i $(SOURCES)

# Fails, naming the files, when a source differs from its formatted form.
format-check:
	@clang-format --dry-run --Werror $(SOURCES)

# clang-tidy with the checks in .clang-tidy over the product's sources: the
# shared helpers, the runner, the process layer, the tool, the golden engine and the suite (the compile
# commands that CMake exports in build/). Fails on any finding.
tidy: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)
	run-clang-tidy -quiet -j $(JOBS) -p $(BUILD_DIR) '^$(CURDIR)/(common/src|runner/src|launch/src|rook|golden/src|tests/golden_rook)'

# The suite as a Bazel test in three shards (shard_count in BUILD.bazel), built
# and run offline; then a check that the shards' JUnit documents hold every
# scenario and case exactly once, and that the build's layering holds (an include
# reaching up the runner's folders, or into one the engine does not share, does
# not build: bazel/layering_check.sh). The Bazel server is shut down afterwards,
# whatever the result. Needs Bazel 4.2 or newer (Debian: bazel-bootstrap).
bazel-test:
	@status=0; \
	bazel test //:golden_rook_test --config=offline --jobs=$(JOBS) || status=$$?; \
	if [ $$status = 0 ]; then \
	  python3 bazel/check_shards.py "$$(bazel info --config=offline bazel-testlogs)/golden_rook_test" 3 \
	    "$$(bazel info --config=offline bazel-bin)/golden_rook_test" . || status=$$?; \
	fi; \
	if [ $$status = 0 ]; then bazel/layering_check.sh || status=$$?; fi; \
	bazel shutdown; \
	exit $$status

# The Bazel test through a shared HTTP cache (nginx on a loopback port): a first
# run fills it, a second from a fresh output base takes every result from it, a
# third after a golden file changed runs the test again (see bazel/cache_test.sh).
bazel-cache-test:
	bazel/cache_test.sh $(JOBS)

# The Bazel test on a remote executor: Bazel's reference remote worker, built from
# Debian's sources (bazel-bootstrap-source) and bound to a free loopback port, runs
# every action in its sandbox; the test passes there, then fails after a golden
# file changed; the Bazel server and the worker are stopped at the end, whatever
# happens (see bazel/remote_test.sh).
bazel-remote-test:
	bazel/remote_test.sh $(JOBS)

# The example consumer (examples/), twice: against the runner package installed
# from $(BUILD_DIR) (building only the runner it installs), and through
# FetchContent of this checkout's committed HEAD (a file:// URL, offline); each
# time its tests run through CTest.
example: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target runner
	cmake --install $(BUILD_DIR) --prefix $(CURDIR)/$(BUILD_DIR)/runner-install
	cmake -S examples -B build-example -DCMAKE_PREFIX_PATH=$(CURDIR)/$(BUILD_DIR)/runner-install
	cmake --build build-example -j $(JOBS)
	ctest --test-dir build-example --output-on-failure
	cmake -S examples -B build-example-fetch -DRUNNER_EXAMPLE_SOURCE=$(CURDIR)
	cmake --build build-example-fetch -j $(JOBS)
	ctest --test-dir build-example-fetch --output-on-failure

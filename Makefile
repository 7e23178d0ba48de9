# The two commands a newcomer needs: `make run` and `make test`.
BUILD_DIR := build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all configure run test

all: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

configure:
	@test -f $(BUILD_DIR)/CMakeCache.txt || cmake -S . -B $(BUILD_DIR)

run: all
	./$(BUILD_DIR)/golden_rook $(ARGS)

test: all
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

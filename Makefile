# Velto: build, run and test entry points.
BUILD      ?= build
TEST_BUILD ?= build-test
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)

.PHONY: all setup frontend configure build run test bench check clean

all: build

setup:
	@bash scripts/setup.sh

frontend: setup
	@cd frontend && npm run --silent build

configure:
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS) >/dev/null

build: frontend configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD)/velto

# Builds and runs everything side by side (scripts/test.sh): one build under ASan and UBSan
# serves every C++ test and the end-to-end suite, a second one under ThreadSanitizer the
# tests of threads only, and no benchmark is built.
test: setup
	@TEST_BUILD=$(TEST_BUILD) JOBS=$(JOBS) CMAKE_ARGS='$(CMAKE_ARGS)' bash scripts/test.sh

# The checks of the tree's structure and format (scripts/check.sh); they need no build.
check:
	@bash scripts/check.sh

bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target velto_benchmarks
	@bash scripts/bench.sh

clean:
	rm -rf $(BUILD) $(TEST_BUILD) frontend/dist

# `make run` and `make test` do all set-up on a fresh machine.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

# ccache: paths are made relative to the checkout, so a fresh clone reuses this build's cache.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_NOHASHDIR := 1
export CCACHE_MAXSIZE ?= 5G

# `make fuzz`: the libFuzzer harnesses of tests/fuzz, built with clang into $(FUZZ_DIR) and run
# FUZZ_SECONDS each, FUZZ_PARALLEL at a time (at most 3); FUZZ_TARGETS picks some of them.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= 1
FUZZ_TARGETS ?=

.PHONY: all bootstrap configure build run test clean fuzz

all: build

bootstrap:
	./scripts/bootstrap

configure: bootstrap
	cmake -S . -B $(BUILD_DIR) -G Ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/tessaline

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

fuzz: bootstrap
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DTESS_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	FUZZ_PARALLEL=$(FUZZ_PARALLEL) ./scripts/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD_DIR)

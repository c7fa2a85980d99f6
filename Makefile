# The two commands of the README: `make run` and `make test`.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# WERROR=ON: compiler warnings fail the main build, the sanitizer builds and
# the fuzz build (CI sets it). Given, it also reaches a build folder configured
# before; left out, each folder keeps what it was configured with.
WERROR ?=
WERROR_FLAGS := $(if $(WERROR),-DOSTRIVEL_WERROR=$(WERROR))
# New build folders use Ninja, which prints one line when nothing is to be
# done; a folder made with another generator keeps it.
export CMAKE_GENERATOR ?= Ninja
# Only the build's own progress: no directory lines from nested makes.
MAKEFLAGS += --no-print-directory

.PHONY: all deps build run test test-asan test-tsan fuzz ci clean

all: build

deps:
	@./scripts/install-deps

build/CMakeCache.txt: | deps
	@cmake -S . -B build --log-level=NOTICE -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR_FLAGS) $(CMAKE_FLAGS)

build: deps build/CMakeCache.txt
ifneq ($(WERROR),)
	@grep -qx 'OSTRIVEL_WERROR:BOOL=$(WERROR)' build/CMakeCache.txt || \
	  cmake -S . -B build --log-level=NOTICE $(WERROR_FLAGS)
endif
	@cmake --build build -j$(JOBS)

# The demo: the local service, a scene, three upload passes. It builds only
# the deliverables, the stand-ins, the local service and the demo; the tests
# and benchmarks come with `make test`. ARGS="--nodes N --triangles T" (T per node)
run: deps build/CMakeCache.txt
	@cmake --build build -j$(JOBS) --target ostrivel_demo
	@./build/tools/ostrivel_demo $(ARGS)

test: build
	cd build && ctest -j$(JOBS) --output-on-failure --no-tests=error

# The suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DOSTRIVEL_SANITIZE=address,undefined -DOSTRIVEL_BENCH=OFF -DOSTRIVEL_SUITES= $(WERROR_FLAGS)
	cmake --build build-asan -j$(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest -j$(JOBS) --output-on-failure --no-tests=error

# The suites of the threaded code under ThreadSanitizer.
TSAN_SUITES ?= common;threads;registry;texture;meshpool;pipeline;windows;cef;webprocess;login
test-tsan: deps
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DOSTRIVEL_SANITIZE=thread -DOSTRIVEL_BENCH=OFF "-DOSTRIVEL_SUITES=$(TSAN_SUITES)" \
	  $(WERROR_FLAGS)
	cmake --build build-tsan -j$(JOBS)
	cd build-tsan && ctest -j$(JOBS) --output-on-failure --no-tests=error

# The libFuzzer targets, built with clang, each run for FUZZ_SECONDS on the
# committed seeds; what they find goes to build-fuzz/found, a crash fails.
FUZZ_TARGETS := cookie_fuzz reply_fuzz cos_error_fuzz mesh_fuzz
FUZZ_SECONDS ?= 15
fuzz: deps
	cmake -S tests/fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 $(WERROR_FLAGS)
	cmake --build build-fuzz -j$(JOBS)
	for t in $(FUZZ_TARGETS); do \
	  mkdir -p build-fuzz/found/$$t && \
	  ./build-fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	    -artifact_prefix=build-fuzz/found/$$t- build-fuzz/found/$$t tests/fuzz/corpus/$$t || exit 1; \
	done

ci: test test-asan test-tsan fuzz

clean:
	rm -rf build build-asan build-tsan build-fuzz

# Entry points: `make run` and `make test` set up a fresh Debian 12 machine, build and go.
BUILD ?= build
JOBS ?= $(shell nproc)
ARGS ?=
# Warnings as errors (MORVANE_WERROR): off unless asked for, so that a newer compiler's new
# warning never stops a user's build. WERROR=ON or OFF, once given, stays in the build folder's
# cache (no rebuild each time `make build` and `make test` take turns); the developers' own
# folders (test-release, test-asan, fuzz) and .ci/run have it on.
WERROR ?=

# What each entry point installs (the lists of packages/ it names) and whether it builds the
# tests. The defaults are the developers' `make build`: everything the tests need.
PACKAGES = run test package
TESTING = ON
run: PACKAGES = run
run: TESTING = OFF
package: PACKAGES = run package
package: TESTING = OFF
fuzz fuzz-ci: PACKAGES = run fuzz
bench: PACKAGES = run bench
bench: TESTING = OFF
werror_flag = $(if $(WERROR),-DMORVANE_WERROR=$(WERROR))
werror_dev = $(or $(WERROR),ON)

.PHONY: all deps configure build run test test-release test-asan package clean fuzz fuzz-ci \
	format format-check

all: build

deps:
	@tools/install-packages.sh $(PACKAGES)

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=$(TESTING) \
		$(werror_flag) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/morvane $(ARGS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The whole suite again in the Release configuration, the one the README's build by hand makes.
test-release: deps
	@cmake -S . -B $(BUILD)-release -DCMAKE_BUILD_TYPE=Release -DMORVANE_WERROR=$(werror_dev) >/dev/null
	@cmake --build $(BUILD)-release -j $(JOBS)
	cd $(BUILD)-release && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	@cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DMORVANE_SANITIZE=ON \
		-DMORVANE_WERROR=$(werror_dev) >/dev/null
	@cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
		UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Every libFuzzer target for FUZZ_SECONDS each, built in build-fuzz with clang (tools/run_fuzz.sh).
FUZZ_SECONDS ?= 60
fuzz: deps
	FUZZ_BUILD=$(BUILD)-fuzz FUZZ_JOBS=$(JOBS) FUZZ_WERROR=$(werror_dev) tools/run_fuzz.sh $(FUZZ_SECONDS)

# The same, short enough for every CI run, from a fixed seed: CI fails when a change breaks what
# these inputs check, not when a fresh seed happens on an old fault (`make fuzz` looks for those).
fuzz-ci: deps
	FUZZ_BUILD=$(BUILD)-fuzz FUZZ_JOBS=$(JOBS) FUZZ_WERROR=$(werror_dev) FUZZ_SEED=1 \
		tools/run_fuzz.sh 25

# The Debian package, build/morvane_<version>_<arch>.deb (see README, Install).
package: build
	@cmake --build $(BUILD) --target package

# The C++ sources in the project's style (.clang-format); CI fails on a file not in it.
format format-check: PACKAGES = format
format: deps
	@tools/format.sh
format-check: deps
	@tools/format.sh --check

clean:
	rm -rf $(BUILD) $(BUILD)-release $(BUILD)-asan $(BUILD)-fuzz

# Morvane against iconv and uconv on a 256 MiB corpus made from Debian packages: throughput
# ratios and peak memory of the performance goals (bench/run_bench.sh; a few minutes).
.PHONY: bench
bench: configure
	@bench/run_bench.sh $(BUILD)

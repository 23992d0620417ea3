# The whole set-up of a fresh machine is `make run` or `make test`.
JOBS      ?= $(shell nproc)
BUILD     ?= build
ASAN      ?= build-asan
FUZZBUILD ?= build-fuzz
TSAN      ?= build-tsan
GEN       := -G Ninja
# Seconds each fuzz target runs in `make test`.
FUZZ_SECONDS ?= 20

.PHONY: deps configure build test test-normal test-asan test-tsan test-fuzz run bench clean

deps:
	@tools/deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEL_WERROR=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: deps test-normal test-asan test-tsan test-fuzz

test-normal: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake -S . -B $(ASAN) $(GEN) -DCMAKE_BUILD_TYPE=Debug -DTARVEL_WERROR=ON -DTARVEL_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# Only the tests that run threads of their own (CTest label "threads", given
# by THREAD_TESTS in their folder's CMakeLists.txt), under ThreadSanitizer.
test-tsan: deps
	@cmake -S . -B $(TSAN) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEL_WERROR=ON -DTARVEL_TSAN=ON >/dev/null
	@cmake --build $(TSAN) -j $(JOBS) --target thread_tests
	cd $(TSAN) && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -L threads

test-fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZBUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEL_FUZZ=ON -DTARVEL_WERROR=ON >/dev/null
	@cmake --build $(FUZZBUILD) -j $(JOBS) --target fuzz_all
	@tools/run-fuzz.sh $(FUZZBUILD)/fuzz $(FUZZ_SECONDS)

# Builds only the programs (and the libraries beneath them), then starts tarvel.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target programs
	@if [ -x $(BUILD)/editor/tarvel ]; then exec $(BUILD)/editor/tarvel; \
	 else echo "make run: the editor (tarvel) is not built yet." >&2; exit 1; fi

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target bench_all
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

clean:
	rm -rf $(BUILD) $(ASAN) $(TSAN) $(FUZZBUILD)

# make test   installs missing Debian packages, builds with ASan+UBSan and runs every test.
# make tsan   builds the concurrency tests with ThreadSanitizer and runs them.
# make demo   builds the demo host program with the test build's settings and runs one job end to end.
# make bench  builds Release and prints each benchmark beside its reference (BENCH_SIZES="10000 100000").
JOBS ?= $(shell nproc)
BUILD ?= build/asan
TSAN_BUILD ?= build/tsan
BENCH_BUILD ?= build/release
BENCH_SIZES ?= 10000 100000
CTEST_FLAGS ?= --output-on-failure -j $(JOBS) --timeout 300

.PHONY: test tsan demo bench deps build clean ci

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORVANE_SANITIZE=address
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(BUILD) $(CTEST_FLAGS)

demo: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORVANE_SANITIZE=address
	cmake --build $(BUILD) -j $(JOBS) --target morvane_demo
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  timeout 30 $(BUILD)/examples/demo/morvane_demo

tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_SANITIZE=thread \
	  -DMORVANE_CONCURRENCY_TESTS_ONLY=ON -DMORVANE_BUILD_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/cmake/tsan.supp \
	  ctest --test-dir $(TSAN_BUILD) -L concurrency $(CTEST_FLAGS)

bench: deps
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_SANITIZE= -DMORVANE_BUILD_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target benchmarks
	scripts/run-bench.sh $(BENCH_BUILD) $(BENCH_SIZES)

ci: test demo tsan

clean:
	rm -rf build

# make fuzz   builds the libFuzzer targets of tests/fuzz with clang (ASan + UBSan), writes the seed
#             corpora from this library's own writer and runs each target for FUZZ_SECONDS.
FUZZ_BUILD ?= build/fuzz
FUZZ_SECONDS ?= 180
FUZZ_TARGETS ?= object_file single_file_project project_split relationships text_conversions pipeline_names \
  project_folder
FUZZ_FLAGS ?=

.PHONY: fuzz fuzz-build

fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DMORVANE_SANITIZE=address -DMORVANE_FUZZ=ON -DMORVANE_BUILD_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_make_seeds $(addsuffix _fuzzer,$(FUZZ_TARGETS))
	rm -rf $(FUZZ_BUILD)/seeds && $(FUZZ_BUILD)/tests/fuzz/fuzz_make_seeds $(FUZZ_BUILD)/seeds

fuzz: fuzz-build
	@for target in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$target $(FUZZ_BUILD)/findings/$$target; \
	  echo "== $$target: $(FUZZ_SECONDS) s"; \
	  ASAN_OPTIONS=detect_leaks=1 $(FUZZ_BUILD)/tests/fuzz/$${target}_fuzzer $(FUZZ_BUILD)/corpus/$$target \
	    $(FUZZ_BUILD)/seeds/$$target tests/fuzz/regressions/$$target -dict=tests/fuzz/format.dict \
	    -max_total_time=$(FUZZ_SECONDS) -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_BUILD)/findings/$$target/ $(FUZZ_FLAGS) || exit 1; \
	done

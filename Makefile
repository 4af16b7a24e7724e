# The two commands a newcomer needs: `make run` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DMQ_WERROR=ON

.PHONY: all setup build build-asan run test test-normal test-asan bench fuzz format clean

all: build

setup:
	@bash scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# The sanitizer build uses clang, so that g++ and clang both build every
# time, and it carries the fuzz targets.
build-asan: setup
	cmake -S . -B $(ASAN_BUILD) -DMQ_SANITIZE=ON -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# Starts the suite's main menu on the example knowledge bases.
run: build
	cd examples && ../$(BUILD)/bin/mq

test-normal: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS)

test: test-normal test-asan

# Runs every fuzz target for FUZZ_SECONDS (default 300) each.
FUZZ_SECONDS ?= 300
fuzz: build-asan
	cmake -S . -B $(ASAN_BUILD) -DMQ_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cd $(ASAN_BUILD) && ctest -L fuzz --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DMQ_FUZZ_SECONDS=10

bench: build
	@bash scripts/setup.sh --bench || echo "bench: whiptail and dialog not installed; ours is measured alone"
	cmake --build $(BUILD) --target bench -j $(JOBS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

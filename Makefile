# The two commands a newcomer needs: `make run` and `make test`.
BUILD         ?= build
ASAN_BUILD    ?= build-asan
RELEASE_BUILD ?= build-release
JOBS          ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS   ?= -DMQ_WERROR=ON
# The builds that run the tests need GoogleTest: without it they stop at the
# configure rather than build no tests and pass.
TEST_FLAGS     = -DMQ_TESTS=ON
SANITIZER_ENV  = ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all setup setup-test configure build programs build-asan build-release run test test-normal \
	test-asan test-release matrix bench fuzz format clean

all: build

# What building the programs needs (cmake, a compiler, make), and what the
# tests need besides; each installs only what the machine lacks.
setup:
	@bash scripts/setup.sh

setup-test: setup
	@bash scripts/setup.sh --test

configure: setup-test
	cmake -S . -B $(BUILD) $(TEST_FLAGS) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The six programs alone: no tests, no benchmarks. A first configure keeps
# the defaults (warnings are not errors); a build folder already configured
# by `make test` keeps its options.
programs: setup
	cmake -S . -B $(BUILD)
	cmake --build $(BUILD) --target programs run_folder -j $(JOBS)

# Starts the suite's main menu in $(BUILD)/run, a scratch folder holding
# copies of the example knowledge bases and the help file.
run: programs
	cd $(BUILD)/run && ../bin/mq

# The sanitizer build uses clang, so that g++ and clang both build every
# time, and it carries the fuzz targets.
build-asan: setup-test
	cmake -S . -B $(ASAN_BUILD) -DMQ_SANITIZE=ON -DCMAKE_CXX_COMPILER=clang++ $(TEST_FLAGS) $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# An optimized g++ build, where the compiler's deepest analysis finds what
# the others do not.
build-release: setup-test
	cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
		$(TEST_FLAGS) $(CMAKE_FLAGS)
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

test-normal: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

test-release: build-release
	cd $(RELEASE_BUILD) && ctest --output-on-failure -j $(JOBS)

test: test-normal test-asan test-release

# Every build type with g++ and with clang, each built and tested in
# build-matrix/, the default (no type named) too (long: twelve builds).
matrix: setup-test
	bash scripts/matrix.sh build-matrix $(JOBS)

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
	rm -rf $(BUILD) $(ASAN_BUILD) $(RELEASE_BUILD) build-matrix

#!/usr/bin/env bash
# matrix.sh FOLDER JOBS: every build type with g++ and with clang, warnings
# as errors, each built and tested in FOLDER/COMPILER-TYPE. "None" is built
# as a distribution builds it: its own flags only, the hardening flags given.
set -euo pipefail
folder=${1:-build-matrix}
jobs=${2:-2}
distribution_cxxflags="-O2 -D_FORTIFY_SOURCE=3 -fstack-protector-strong"
distribution_ldflags="-Wl,-z,relro,-z,now"
failed=()
mkdir -p "$folder"
for compiler in g++ clang++; do
    for type in Release Debug MinSizeRel RelWithDebInfo None; do
        build="$folder/$compiler-$type"
        echo "=== $compiler $type"
        cxxflags="" ldflags=""
        if [ "$type" = None ]; then
            cxxflags=$distribution_cxxflags ldflags=$distribution_ldflags
        fi
        if CXXFLAGS="$cxxflags" LDFLAGS="$ldflags" cmake -S . -B "$build" \
                -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE="$type" -DMQ_WERROR=ON \
                -DMQ_BENCH=OFF > "$build.log" 2>&1 &&
            cmake --build "$build" -j "$jobs" >> "$build.log" 2>&1 &&
            (cd "$build" && ctest -j "$jobs" --output-on-failure >> "../$compiler-$type.log" 2>&1); then
            echo "    passed"
        else
            echo "    FAILED: see $build.log"
            failed+=("$compiler-$type")
        fi
    done
done
if [ ${#failed[@]} -ne 0 ]; then
    echo "failed: ${failed[*]}" >&2
    exit 1
fi
echo "every build type passed with g++ and clang"

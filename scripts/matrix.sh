#!/usr/bin/env bash
# matrix.sh FOLDER JOBS: every build type with g++ and with clang, warnings
# as errors, each built and tested in FOLDER/COMPILER-TYPE: the five named
# types, and "default", a configure that names none; the benchmarks are
# built in each. "None" is built as a Debian package build does it: its own
# flags only, from dpkg-buildflags.
set -euo pipefail
folder=${1:-build-matrix}
jobs=${2:-2}
command -v dpkg-buildflags >/dev/null || {
    echo "matrix: dpkg-buildflags (dpkg-dev) is needed for the None build" >&2
    exit 1
}
distribution_cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
distribution_ldflags=$(dpkg-buildflags --get LDFLAGS)
failed=()
mkdir -p "$folder"
for compiler in g++ clang++; do
    for type in default Release Debug MinSizeRel RelWithDebInfo None; do
        build="$folder/$compiler-$type"
        echo "=== $compiler $type"
        cxxflags="" ldflags="" type_option=()
        [ "$type" = default ] || type_option=(-DCMAKE_BUILD_TYPE="$type")
        if [ "$type" = None ]; then
            cxxflags=$distribution_cxxflags ldflags=$distribution_ldflags
            echo "    CXXFLAGS=$cxxflags LDFLAGS=$ldflags"
        fi
        if CXXFLAGS="$cxxflags" LDFLAGS="$ldflags" cmake -S . -B "$build" \
                -DCMAKE_CXX_COMPILER="$compiler" "${type_option[@]}" -DMQ_WERROR=ON \
                -DMQ_BENCH=ON > "$build.log" 2>&1 &&
            cmake --build "$build" -j "$jobs" >> "$build.log" 2>&1 &&
            (cd "$build" && ctest -j "$jobs" --output-on-failure) >> "$build.log" 2>&1; then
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

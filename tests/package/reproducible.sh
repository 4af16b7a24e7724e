#!/usr/bin/env bash
# reproducible.sh BUILD SOURCE: the same sources built a second time, in a
# folder of another name elsewhere, with the same generator, compiler, type
# and flags, give a .deb identical to the byte once SOURCE_DATE_EPOCH is set.
# Make and Ninja hand the compiler its sources differently, which shows in
# the programs: the generator is one of the build's settings. With
# --other-generator the first build is made here too, with the generator
# that BUILD does not use (Ninja for Make, Make for Ninja), so that a run
# checks both.
set -u
build=$(cd "$1" && pwd -P)
source_dir=$(cd "$2" && pwd -P)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export SOURCE_DATE_EPOCH=1766390400

# The first build's settings, as its cache holds them.
setting() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
# build_like FOLDER GENERATOR: the sources built in FOLDER as the first
# build was, by GENERATOR.
build_like() {
    cmake -S "$source_dir" -B "$1" -G "$2" -DMQ_TESTS=OFF -DMQ_BENCH=OFF \
        -DCMAKE_CXX_COMPILER="$(setting CMAKE_CXX_COMPILER)" \
        -DCMAKE_BUILD_TYPE="$(setting CMAKE_BUILD_TYPE)" \
        -DCMAKE_CXX_FLAGS="$(setting CMAKE_CXX_FLAGS)" \
        -DCMAKE_EXE_LINKER_FLAGS="$(setting CMAKE_EXE_LINKER_FLAGS)" \
        -DMQ_STATIC="$(setting MQ_STATIC)" -DMQ_STATIC_RUNTIME="$(setting MQ_STATIC_RUNTIME)" \
        -DMQ_HARDEN="$(setting MQ_HARDEN)" \
        -DMQ_WERROR="$(setting MQ_WERROR)" > "$1.log" 2>&1 &&
        cmake --build "$1" --target programs documents -j 4 >> "$1.log" 2>&1 || {
        tail -20 "$1.log" >&2
        echo "FAIL: the build in $1 failed" >&2
        exit 1
    }
}
generator=$(setting CMAKE_GENERATOR)
if [ "${3:-}" = --other-generator ]; then
    case $generator in
    Ninja) generator="Unix Makefiles" ;;
    *)
        command -v ninja >/dev/null || { echo "ninja not installed: skipped"; exit 77; }
        generator=Ninja
        ;;
    esac
    build_like "$tmp/first-folder" "$generator"
    build=$tmp/first-folder
fi
echo "generator: $generator"
twin=$tmp/another-folder
build_like "$twin" "$generator"
for folder in "$build" "$twin"; do
    name=$(basename "$folder")
    cpack -G DEB -B "$tmp/deb-$name" --config "$folder/CPackConfig.cmake" > "$tmp/cpack.log" 2>&1 || {
        cat "$tmp/cpack.log" >&2
        echo "FAIL: cpack in $folder failed" >&2
        exit 1
    }
done
first=$(echo "$tmp/deb-$(basename "$build")"/*.deb)
second=$(echo "$tmp/deb-another-folder"/*.deb)
if ! cmp "$first" "$second"; then
    mkdir "$tmp/a" "$tmp/b"
    dpkg-deb -R "$first" "$tmp/a" && dpkg-deb -R "$second" "$tmp/b"
    diff -r "$tmp/a" "$tmp/b" >&2
    echo "FAIL: two builds of the same sources gave different packages" >&2
    exit 1
fi
echo "ok: $(basename "$first") is the same from both builds ($(sha256sum < "$first" | cut -c1-16))"

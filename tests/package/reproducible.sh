#!/usr/bin/env bash
# reproducible.sh BUILD SOURCE: the same sources built a second time, in a
# folder of another name elsewhere, with the same compiler, type and flags,
# give a .deb identical to the byte once SOURCE_DATE_EPOCH is set.
set -u
build=$(cd "$1" && pwd -P)
source_dir=$(cd "$2" && pwd -P)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export SOURCE_DATE_EPOCH=1766390400

# The first build's settings, as its cache holds them.
setting() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
twin=$tmp/another-folder
cmake -S "$source_dir" -B "$twin" -DMQ_TESTS=OFF -DMQ_BENCH=OFF \
    -DCMAKE_CXX_COMPILER="$(setting CMAKE_CXX_COMPILER)" \
    -DCMAKE_BUILD_TYPE="$(setting CMAKE_BUILD_TYPE)" \
    -DCMAKE_CXX_FLAGS="$(setting CMAKE_CXX_FLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(setting CMAKE_EXE_LINKER_FLAGS)" \
    -DMQ_STATIC="$(setting MQ_STATIC)" -DMQ_HARDEN="$(setting MQ_HARDEN)" \
    -DMQ_WERROR="$(setting MQ_WERROR)" > "$tmp/twin.log" 2>&1 &&
    cmake --build "$twin" --target programs documents -j 4 >> "$tmp/twin.log" 2>&1 || {
    tail -20 "$tmp/twin.log" >&2
    echo "FAIL: the second build failed" >&2
    exit 1
}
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

#!/usr/bin/env bash
# package.sh BUILD SOURCE static|dynamic|own-runtime hardened|plain CEILING:
# the .deb that cpack makes from BUILD, and the programs in BUILD/bin, as a
# packager checks them; dynamically linked, the suite takes less than
# CEILING KiB. own-runtime: dynamic, but mq carries its own C++ runtime.
set -u
build=$(cd "$1" && pwd -P)
source_dir=$(cd "$2" && pwd -P)
linking=$3
hardening=$4
ceiling=$5
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

cpack -G DEB -B "$tmp/package" --config "$build/CPackConfig.cmake" > "$tmp/cpack.log" 2>&1 || {
    cat "$tmp/cpack.log" >&2
    fail "cpack failed"
    exit 1
}
deb=$(echo "$tmp"/package/*.deb)
dpkg-deb -x "$deb" "$tmp/root"

# The version with its revision, and a changelog that says the same.
[ "$(dpkg-deb -f "$deb" Version)" = "1.12-1" ] || fail "version $(dpkg-deb -f "$deb" Version)"
changelog_version=$(zcat "$tmp/root/usr/share/doc/morvalinqua/changelog.Debian.gz" | sed -n '1s/.*(\(.*\)).*/\1/p')
[ "$changelog_version" = "1.12-1" ] || fail "the changelog's first entry is $changelog_version"
# The project's own changelog as well, which a plain install has alone.
zcat "$tmp/root/usr/share/doc/morvalinqua/changelog.gz" | head -1 | grep -q 'v1\.12' ||
    fail "the package has no changelog.gz of version 1.12"

# Where the project lives, the same in the package's Homepage and in the
# Source of its copyright file.
homepage=$(dpkg-deb -f "$deb" Homepage)
[[ "$homepage" == https://* ]] || fail "the package's Homepage is '$homepage'"
source_field=$(sed -n 's/^Source: //p' "$tmp/root/usr/share/doc/morvalinqua/copyright")
[ "$source_field" = "$homepage" ] || fail "the copyright file's Source is '$source_field'"

# What the suite takes once installed, as dpkg counts it.
echo "installed size: $(dpkg-deb -f "$deb" Installed-Size) KiB ($(stat -c %s "$deb") bytes packed)"

# Dynamic: the C and C++ runtimes are dependencies, found by dpkg-shlibdeps.
depends=$(dpkg-deb -f "$deb" Depends)
if [ "$linking" != static ]; then
    for library in libc6 libstdc++6; do
        [[ "$depends" == *"$library ("* ]] || fail "Depends '$depends' lacks $library"
    done
    # Six static copies of the C++ runtime came to several megabytes.
    size=$(dpkg-deb -f "$deb" Installed-Size)
    [ "$size" -lt "$ceiling" ] || fail "the installed suite takes $size KiB, $ceiling or more"
fi

# Every program: position independent, linked as asked, and with the
# relocations read-only and bound at start-up.
for program in "$tmp/root/usr/bin/mq" "$tmp"/root/usr/libexec/morvalinqua/*; do
    name=${program#"$tmp/root"}
    header=$(readelf -h "$program")
    [[ "$header" == *"DYN (Position-Independent Executable"* ]] || fail "$name is not position independent"
    interpreter=$(readelf -l "$program" | grep -c 'Requesting program interpreter')
    if [ "$linking" != static ]; then
        [ "$interpreter" -eq 1 ] || fail "$name is not dynamically linked"
        # The shared C++ runtime, which a fix of it reaches without a
        # rebuild: every program loads it, unless mq is to carry its own.
        needs_runtime=$(readelf -d "$program" | grep -c 'NEEDED.*\[libstdc++\.so')
        if [ "$linking" = own-runtime ] && [ "$name" = /usr/bin/mq ]; then
            [ "$needs_runtime" -eq 0 ] || fail "$name loads the shared C++ runtime"
        else
            [ "$needs_runtime" -eq 1 ] || fail "$name does not load the shared C++ runtime"
        fi
    else
        [ "$interpreter" -eq 0 ] || fail "$name is not statically linked"
    fi
    if [ "$hardening" = hardened ]; then
        readelf -l "$program" | grep -q GNU_RELRO || fail "$name has no read-only relocations"
        readelf -d "$program" | grep -Eq 'FLAGS.*\bNOW\b' || fail "$name binds its symbols lazily"
        # Stripped, only a dynamic program still names the functions it calls.
        if [ "$linking" != static ]; then
            readelf --dyn-syms -W "$program" | grep -q __stack_chk_fail || fail "$name has no stack protector"
        fi
    fi
done

# Neither the built programs nor anything packaged names the source or the
# build folder: the same sources built elsewhere give the same files.
for folder in "$source_dir" "$build"; do
    found=$(grep -rlF "$folder" "$build/bin" "$tmp/root")
    [ -z "$found" ] || fail "$folder is named in: $found"
done

[ $failed -eq 0 ] && echo ok
exit $failed

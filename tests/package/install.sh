#!/usr/bin/env bash
# install.sh BUILD: `cmake --install` to a fresh prefix installs the suite
# and nothing that only a Debian package has; the uninstall target then
# removes every file it installed, the suite's own folders once empty, and
# nothing else. It runs confined (confined.sh): every file system read-only
# but its scratch folder, the build folder an overlay, so that the manifest
# it writes and removes is never the build folder's own. Skipped (77) where
# no such confinement can be made.
set -u
build=$(cd "$1" && pwd -P)
here=$(cd "$(dirname "$0")" && pwd -P)

if [ "${MQ_CONFINED:-}" != 1 ]; then
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    MQ_CONFINED=1 timeout 240 bash "$here/confined.sh" "$tmp" "$build" \
        bash "$here/install.sh" "$build" "$tmp"
    status=$?
    [ "$status" -eq 77 ] && echo "skipped"
    exit "$status"
fi

scratch=$2
cd "$scratch" || exit 1
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
prefix=$scratch/prefix
# What a plain install puts in a prefix, one file a line, sorted.
expected=$(cat "$here/installed_files.txt")
files_in() { (cd "$1" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort); }

# Twice: once with files of the user's beside the suite's, which stay with
# the folders that hold them, once alone, when only the shared folders
# (bin/, share/man/man1/, ...) are left, empty.
for round in shared alone; do
    rm -rf "$prefix"
    cmake --install "$build" --prefix "$prefix" > install.log 2>&1 || {
        cat install.log >&2
        fail "cmake --install failed"
        break
    }
    [ "$(files_in "$prefix")" = "$expected" ] ||
        fail "installed files differ: $(diff <(files_in "$prefix") <(echo "$expected"))"
    zcat "$prefix/share/doc/morvalinqua/changelog.gz" | grep -q '1\.12' ||
        fail "the installed changelog does not name version 1.12"
    outside=$(grep -v "^$prefix/" "$build/install_manifest.txt")
    [ -z "$outside" ] || { fail "the manifest names files outside the prefix: $outside"; break; }

    if [ $round = shared ]; then
        echo mine > "$prefix/bin/other-tool"
        echo mine > "$prefix/share/morvalinqua/mine.MQP"
    fi
    cmake --build "$build" --target uninstall > uninstall.log 2>&1 || {
        cat uninstall.log >&2
        fail "the uninstall target failed ($round)"
    }
    left=$(files_in "$prefix")
    if [ $round = shared ]; then
        [ "$left" = "$(printf 'bin/other-tool\nshare/morvalinqua/mine.MQP')" ] ||
            fail "after uninstall with the user's files: '$left'"
    else
        [ -z "$left" ] || fail "after uninstall: '$left' left"
        for folder in libexec/morvalinqua share/morvalinqua share/doc/morvalinqua; do
            [ ! -e "$prefix/$folder" ] || fail "$folder is left after uninstall"
        done
        for folder in bin share/man/man1 share/bash-completion/completions; do
            [ -d "$prefix/$folder" ] || fail "the shared folder $folder was removed"
        done
    fi
    [ ! -e "$prefix/libexec/morvalinqua" ] || fail "libexec/morvalinqua is left ($round)"
done

# A file already gone is said and passed over; without a manifest there is
# nothing to uninstall, and that is an error, not a silent success.
cmake --install "$build" --prefix "$prefix" > install.log 2>&1
rm "$prefix/bin/mq"
cmake --build "$build" --target uninstall > uninstall.log 2>&1 &&
    grep -q "Not there: $prefix/bin/mq" uninstall.log ||
    fail "uninstall with a file already removed: $(cat uninstall.log)"
rm "$build/install_manifest.txt"
if cmake --build "$build" --target uninstall > uninstall.log 2>&1; then
    fail "uninstall without a manifest succeeded"
fi
# (CMake wraps its message at word breaks: read it as one line.)
tr -s ' \n' '  ' < uninstall.log | grep -q 'install_manifest.txt not found' ||
    fail "uninstall without a manifest: $(cat uninstall.log)"

[ $failed -eq 0 ] && echo ok
exit $failed

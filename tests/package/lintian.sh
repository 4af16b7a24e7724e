#!/usr/bin/env bash
# lintian.sh BUILD: the .deb that cpack makes from BUILD passes lintian with
# no error and no warning. Skipped (77) where lintian is not installed.
set -u
build=$1
command -v lintian >/dev/null || { echo "lintian not installed: skipped"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cpack -G DEB -B "$tmp" --config "$build/CPackConfig.cmake" > "$tmp/cpack.log" 2>&1 || {
    cat "$tmp/cpack.log" >&2
    exit 1
}
# As root lintian says it should not run as root; that note is no finding.
lintian --fail-on error,warning "$tmp"/*.deb 2>&1 |
    grep -v '^running with root privileges is not recommended!$'
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] && echo ok
exit "$status"

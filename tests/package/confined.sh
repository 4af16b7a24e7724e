#!/usr/bin/env bash
# confined.sh SCRATCH BUILD COMMAND...: runs COMMAND in a private mount
# namespace where every file system is read-only except SCRATCH, and BUILD
# is an overlay whose changes (an install manifest, make's stamps) land in
# SCRATCH/.overlay, so that the build folder itself is never changed.
# Exits 77 when no such namespace can be made here (no privilege, no
# overlay file system), so that a test can be skipped rather than run loose.
set -u
scratch=$(cd "$1" && pwd -P)
build=$(cd "$2" && pwd -P)
shift 2
mkdir -p "$scratch/.overlay/upper" "$scratch/.overlay/work" || exit 1
# shellcheck disable=SC2016
unshare --mount --propagation private bash -c '
    scratch=$1 build=$2
    shift 2
    # The scratch folder first: a bind mount made later of a read-only
    # mount would be read-only too.
    mount --bind "$scratch" "$scratch" || exit 77
    for point in $(awk "{ print \$5 }" /proc/self/mountinfo | LC_ALL=C sort -u); do
        [ "$point" = "$scratch" ] || mount -o remount,bind,ro "$point" 2>/dev/null || true
    done
    mount -t overlay overlay \
        -o "lowerdir=$build,upperdir=$scratch/.overlay/upper,workdir=$scratch/.overlay/work" \
        "$build" 2>/dev/null || exit 77
    if touch /.confinement-check 2>/dev/null; then
        echo "confined.sh: / is still writable" >&2
        exit 1
    fi
    exec "$@"' confined "$scratch" "$build" "$@"
status=$?
[ "$status" -ne 77 ] || echo "confined.sh: no private read-only mount namespace here" >&2
exit "$status"

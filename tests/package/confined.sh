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
# unshare itself is refused to an ordinary user, and in a container that
# may not make namespaces: then nothing can be confined here.
if ! refusal=$(unshare --mount --propagation private true 2>&1); then
    echo "confined.sh: no private mount namespace here: $refusal" >&2
    exit 77
fi
# shellcheck disable=SC2016
unshare --mount --propagation private bash -c '
    scratch=$1 build=$2
    shift 2
    # The scratch folder first: a bind mount made later of a read-only
    # mount would be read-only too.
    mount --bind "$scratch" "$scratch" || exit 77
    # Mount points as mountinfo spells them, a space as \040.
    points() { awk "{ print \$5 }" /proc/self/mountinfo | LC_ALL=C sort -u; }
    while read -r point; do
        point=$(printf "%b" "$point")
        # A mount hidden under a later one cannot be reached, nor remounted.
        [ "$point" = "$scratch" ] || mount -o remount,bind,ro "$point" 2>/dev/null || true
    done < <(points)
    mount -t overlay overlay \
        -o "lowerdir=$build,upperdir=$scratch/.overlay/upper,workdir=$scratch/.overlay/work" \
        "$build" 2>/dev/null || exit 77
    # Checked, not assumed: every mount point a path reaches, but the
    # scratch folder and the overlay, now refuses writes, for root too.
    while read -r point; do
        point=$(printf "%b" "$point")
        [ "$point" = "$scratch" ] || [ "$point" = "$build" ] || [ ! -e "$point" ] && continue
        if [ -w "$point" ]; then
            echo "confined.sh: $point is still writable" >&2
            exit 1
        fi
    done < <(points)
    exec "$@"' confined "$scratch" "$build" "$@"
status=$?
[ "$status" -ne 77 ] || echo "confined.sh: no private read-only mount namespace here" >&2
exit "$status"

#!/usr/bin/env bash
# stable-chroot.sh [FOLDER]: builds and tests this tree as a newcomer would
# on a fresh machine of the current Debian stable. Makes (once) a minimal
# chroot in FOLDER with `debootstrap --variant=minbase stable`, copies the
# tree's files into root's home there (a 0700 folder, in a chroot whose
# root is no mount point) and runs the README's commands in it, as root:
# `apt-get install make git`, `make run` and `make test`. Between the two,
# an ordinary user with a copy of their own runs `make run` on what root's
# `make run` installed (no sudo there); after them, the suite as a packager
# runs it, as that user, without -Werror.
#
# `make run` starts the menu, which needs a terminal: here it reads its
# keys from /dev/null, so it ends at once, and its exit status is shown.
#
# Needs root and debootstrap. Each stage's output goes to FOLDER.logs/;
# the summary at the end says which stages passed. STAGES (default
# "root user mounted") picks the stages; "mounted" runs the normal build's
# tests once more with the chroot's root a mount point. The fresh chroot is
# kept as FOLDER.tar and each run starts from it, so that every run installs
# what a new machine lacks; FRESH=1 runs debootstrap again.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-/var/tmp/mq-stable-chroot}
logs=$root.logs
stages=${STAGES:-root user mounted}
jobs=${JOBS:-2}
mirror=${MIRROR:-http://deb.debian.org/debian}

[ "$(id -u)" -eq 0 ] || { echo "stable-chroot: needs root" >&2; exit 1; }
command -v debootstrap >/dev/null || {
    echo "stable-chroot: needs debootstrap (apt-get install debootstrap)" >&2
    exit 1
}
mkdir -p "$logs"

if [ "${FRESH:-0}" = 1 ] || [ ! -f "$root.tar" ]; then
    rm -rf --one-file-system "$root"
    echo "stable-chroot: debootstrap --variant=minbase stable $root"
    debootstrap --variant=minbase stable "$root" "$mirror" > "$logs/debootstrap.log" 2>&1 || {
        echo "stable-chroot: debootstrap failed: see $logs/debootstrap.log" >&2
        exit 1
    }
    tar -C "$root" -cf "$root.tar" .
else
    rm -rf --one-file-system "$root"
    mkdir -p "$root"
    tar -C "$root" -xf "$root.tar"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"

mounted=()
mount_in() {  # mount_in TYPE-OR-BIND SOURCE TARGET
    mkdir -p "$root$3"
    if [ "$1" = bind ]; then mount --bind "$2" "$root$3"; else mount -t "$1" "$2" "$root$3"; fi &&
        mounted=("$root$3" "${mounted[@]}")
}
unmount_all() {
    for target in "${mounted[@]}"; do umount -l "$target" 2>/dev/null; done
}
trap unmount_all EXIT
mount_in proc proc /proc
mount_in sysfs sys /sys
mount_in bind /dev /dev
mount_in devpts devpts /dev/pts
mount_in tmpfs tmpfs /dev/shm

# The tree as git has it, with what is changed in the work tree and not
# yet committed; no build folder comes along.
copy_tree() {  # copy_tree TARGET-IN-CHROOT OWNER
    rm -rf "$root$1"
    mkdir -p "$root$1"
    (cd "$here" && git ls-files -z --cached --others --exclude-standard |
        xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
        tar --null -T - -cf -) | tar -C "$root$1" -xf -
    chroot "$root" chown -R "$2" "$1"
}

# ROOT_MOUNTED=1: the chroot's root is made a mount point first (a bind
# mount of the folder on itself, in a mount namespace of this run's own), as
# a machine's root is; else it is a folder, where a test that must confine
# itself cannot make the mounts private, and skips.
in_chroot() {  # in_chroot USER COMMAND
    local home
    home=$(chroot "$root" sh -c "getent passwd $1 | cut -d: -f6")
    local command=(/usr/bin/env -i HOME="$home"
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8
        TERM=xterm-256color /usr/sbin/runuser -u "$1" -- /bin/bash -c "$2")
    if [ "${ROOT_MOUNTED:-0}" = 1 ]; then
        # shellcheck disable=SC2016
        unshare --mount --propagation private -- sh -c \
            'root=$1; shift; mount --rbind "$root" "$root" && exec chroot "$root" "$@"' \
            in-chroot "$root" "${command[@]}" < /dev/null
    else
        chroot "$root" "${command[@]}" < /dev/null
    fi
}

results=()
stage() {  # stage NAME USER COMMAND
    local started=$SECONDS status
    echo "stable-chroot: $1"
    in_chroot "$2" "$3" > "$logs/$1.log" 2>&1
    status=$?
    results+=("$1: exit $status after $((SECONDS - started)) s (log $logs/$1.log)")
    echo "    exit $status after $((SECONDS - started)) s"
    return $status
}

echo "stable-chroot: $(chroot "$root" cat /etc/debian_version) in $root"
wanted() { [[ " $stages " == *" $1 "* ]]; }
if wanted root; then
    copy_tree /root/src root:root
    chmod 0700 "$root/root"
    stage root-install-make root 'apt-get update -q && apt-get install -y -q make git'
    stage root-make-run root "cd /root/src && make run JOBS=$jobs"
fi
if wanted user; then
    # Right after root's `make run`: the machine has cmake, a compiler and
    # make, and no GoogleTest; the user builds and starts the programs
    # without asking for root.
    chroot "$root" sh -c 'getent passwd builder >/dev/null || useradd -m -s /bin/bash builder'
    chmod 0700 "$root/home/builder"
    copy_tree /home/builder/src builder:builder
    stage user-make-run builder "cd ~/src && make run JOBS=$jobs"
fi
if wanted root; then
    stage root-make-test root "cd /root/src && make test JOBS=$jobs"
fi
if wanted mounted; then
    # The normal build's suite again, as root, with the chroot's root a
    # mount point: the tests that confine themselves run too.
    ROOT_MOUNTED=1 stage root-ctest-root-mounted root "cd /root/src/build && ctest -j $jobs --output-on-failure"
fi
if wanted user; then
    # The suite as a packager runs it: an ordinary user, the default build
    # type, no -Werror.
    stage user-ctest builder "cd ~/src && cmake -S . -B build-user -DMQ_TESTS=ON &&
        cmake --build build-user -j $jobs && cd build-user && ctest -j $jobs --output-on-failure"
fi

echo "=== stable-chroot summary ($(chroot "$root" cat /etc/debian_version))"
printf '%s\n' "${results[@]}" | tee "$logs/summary.txt"
# Each ctest run of a stage: its verdict, and how many tests it skipped.
for log in "$logs"/*.log; do
    grep -E '^[0-9]+% tests passed' "$log" | while IFS= read -r verdict; do
        echo "    $(basename "$log" .log): $verdict"
    done
    skipped=$(grep -cE '^[[:space:]]+[0-9]+ - .*\(Skipped\)( .*)?$' "$log")
    failed=$(grep -E '^[[:space:]]+[0-9]+ - .*\((Failed|Timeout|Not Run)\)( .*)?$' "$log" | cut -c1-120)
    [ "$skipped" -eq 0 ] || echo "    $(basename "$log" .log): $skipped skipped in all"
    [ -z "$failed" ] || echo "$failed" | sed "s|^|    $(basename "$log" .log): |"
done | tee -a "$logs/summary.txt"

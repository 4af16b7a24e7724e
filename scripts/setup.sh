#!/usr/bin/env bash
# setup.sh [--test | --bench]: installs what this machine lacks of what the
# build needs. With no option, only what building and running the programs
# needs: cmake, a C++ compiler and make. --test adds what the tests need
# (GoogleTest, clang and its sanitizer runtimes, tmux, the packaging tools,
# valgrind, graphviz); --bench adds the menus the benchmarks compare ours
# with. Nothing missing, nothing done: a user without root who has what is
# needed goes on, and asks no one for a password.
set -euo pipefail
set_name=${1:-}

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v make >/dev/null || need+=(make)

case $set_name in
"")
    # Any C++ compiler will do for the programs alone.
    command -v c++ >/dev/null || command -v g++ >/dev/null || command -v clang++ >/dev/null ||
        need+=(g++)
    ;;
--test)
    # The tests build with g++ and with clang.
    command -v g++ >/dev/null || need+=(g++)
    command -v clang++ >/dev/null || need+=(clang)
    command -v tmux >/dev/null || need+=(tmux)
    command -v groff >/dev/null || need+=(groff-base)
    command -v man >/dev/null || need+=(man-db)
    [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
    [ -f /usr/include/gmock/gmock.h ] || need+=(libgmock-dev)
    command -v dpkg-deb >/dev/null || need+=(dpkg)
    # The package: its dependencies found by dpkg-shlibdeps, its programs
    # read by readelf, and lintian's verdict on the whole.
    command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
    command -v readelf >/dev/null || need+=(binutils)
    command -v gzip >/dev/null || need+=(gzip)
    command -v lintian >/dev/null || need+=(lintian)
    # hardening-check, for the programs of an optimized build.
    command -v hardening-check >/dev/null || need+=(devscripts)
    command -v valgrind >/dev/null || need+=(valgrind)
    # The package is built with Ninja too, to see it come out the same.
    command -v ninja >/dev/null || need+=(ninja-build)
    # mq graph's output is checked by Graphviz itself.
    command -v dot >/dev/null || need+=(graphviz)
    # clang's sanitizer and fuzzer runtimes, for the sanitizer build.
    compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a" >/dev/null ||
        need+=(libclang-rt-dev)
    ;;
--bench)
    # The benchmarks compare our menu with whiptail's and dialog's.
    command -v whiptail >/dev/null || need+=(whiptail)
    command -v dialog >/dev/null || need+=(dialog)
    ;;
*)
    echo "usage: setup.sh [--test | --bench]" >&2
    exit 2
    ;;
esac

if [ ${#need[@]} -eq 0 ]; then
    exit 0
fi
echo "setup: installing ${need[*]}"
if [ "$(id -u)" -eq 0 ]; then
    sudo=""
elif command -v sudo >/dev/null; then
    sudo="sudo"
else
    echo "setup: please install ${need[*]} (needs root)" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# Never a question: under CI, or with no terminal, nothing waits on stdin.
$sudo apt-get update -q < /dev/null
$sudo apt-get install -y -q --no-install-recommends "${need[@]}" < /dev/null

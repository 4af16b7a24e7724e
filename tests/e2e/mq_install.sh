#!/usr/bin/env bash
# The suite installed into a fresh prefix, and the same layout in the Debian
# package with the Debian files added; then the installed mq in a real terminal, from a directory of its
# own: the menu, Help from the installed help file, a consultation of an
# installed example, and Exit.
. "$(dirname "$0")/harness.sh"

build=$(cd "$MQ_BIN/.." && pwd)
prefix=$E2E_TMP/prefix
# What a plain install puts in a prefix, one file a line, sorted.
expected_files=$(cat "$MQ_SOURCE/tests/package/installed_files.txt")
# The package has the same and, beside them, what only a Debian package has.
packaged_files=$(printf '%s\n' "$expected_files" share/doc/morvalinqua/changelog.Debian.gz \
    share/lintian/overrides/morvalinqua | LC_ALL=C sort)

# Confined: only the scratch folder can be written, and the install manifest
# goes to an overlay of the build folder, never to the build folder's own.
bash "$MQ_SOURCE/tests/package/confined.sh" "$E2E_TMP" "$build" \
    cmake --install "$build" --prefix "$prefix" > "$E2E_TMP/install.log" 2>&1
status=$?
[ "$status" -ne 77 ] || { echo "no confinement here: skipped"; exit 77; }
[ "$status" -eq 0 ] || e2e_fail "cmake --install failed: $(tail -5 "$E2E_TMP/install.log")"
installed=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
[ "$installed" = "$expected_files" ] ||
    e2e_fail "installed files differ: $(diff <(echo "$installed") <(echo "$expected_files"))"
for example in car.MQP animals.MQP car.MQT animals.MQT tennis.MQP tennis.MQT leapyear.MQP \
    leapyear.MQT; do
    cmp -s "$MQ_SOURCE/examples/$example" "$prefix/share/morvalinqua/$example" ||
        e2e_fail "installed $example differs from examples/"
done
[ "$(MANPATH="$prefix/share/man" man -w mq-program)" = "$prefix/share/man/man5/mq-program.5.gz" ] ||
    e2e_fail "man does not find the installed mq-program(5)"
for page in man1/mq.1 man5/mq-program.5; do
    zcat "$prefix/share/man/$page.gz" | cmp -s - "$MQ_SOURCE/man/${page#*/}" ||
        e2e_fail "the installed $page is not man/${page#*/}"
done

# cpack builds the suite before it packages it: confined the same way.
bash "$MQ_SOURCE/tests/package/confined.sh" "$E2E_TMP" "$build" \
    cpack -G DEB -B "$E2E_TMP/package" --config "$build/CPackConfig.cmake" > "$E2E_TMP/cpack.log" 2>&1 ||
    e2e_fail "cpack failed: $(tail -5 "$E2E_TMP/cpack.log")"
packaged=$(dpkg-deb -c "$E2E_TMP"/package/*.deb | awk '$1 !~ /^d/ { print $6 }' |
    sed 's|^\./usr/||' | LC_ALL=C sort)
[ "$packaged" = "$packaged_files" ] ||
    e2e_fail "packaged files differ: $(diff <(echo "$packaged") <(echo "$packaged_files"))"

# The installed help file gets a mark of its own, to tell it from the source tree's.
sed -i '1s/.*/INSTALLED HELP/' "$prefix/share/morvalinqua/mq.hlp"
mkdir "$E2E_TMP/work"
cp "$prefix/share/morvalinqua/car.MQP" "$E2E_TMP/work/"
e2e_start "$prefix/bin/mq" "$E2E_TMP/work"
e2e_wait_for "Please select function you require" 10
e2e_expect_row 5 "                  ╠════>Create a program                   ║"

e2e_keys Down Down Down Enter
e2e_wait_for "Return to the Main Menu"
e2e_keys Enter
e2e_wait_for "INSTALLED HELP"
e2e_keys Space
e2e_wait_for "Return to the Main Menu"
e2e_keys Up Enter
e2e_wait_for "Please select function you require"

e2e_keys Down Down Enter
e2e_wait_for "Please enter the name of the program to run"
child=$(pgrep -P "$(e2e_pid)")
[ "$(readlink "/proc/$child/exe")" = "$prefix/libexec/morvalinqua/runner" ] ||
    e2e_fail "the runner started is $(readlink "/proc/$child/exe")"
e2e_type "car"
e2e_keys Enter
e2e_wait_for "Does the engine turn over?"
e2e_type "no"
e2e_keys Enter
e2e_wait_for "Please press a key"
e2e_expect_row 6 "    Check the battery"
e2e_keys Space
e2e_wait_for "Please select function you require"

e2e_keys Up Enter
e2e_wait_exit 5
e2e_expect_terminal_restored

e2e_finish

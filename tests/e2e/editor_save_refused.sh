#!/usr/bin/env bash
# A save that cannot be made is reported in a real terminal, leaves the name
# as it was and keeps the program, which a second SAVE then writes.
. "$(dirname "$0")/harness.sh"

work="$E2E_TMP/work"
mkdir -p "$work"
ln -s /dev/full "$work/FULL.MQP"
e2e_start "$MQ_BIN/editor" "$work"
e2e_wait_for "CMND>"

enter() { e2e_type "$1"; e2e_keys Enter; }

enter PROG
e2e_wait_for "Type START to start programming"
enter START
e2e_wait_for "Command for line 1>"
enter PAUSE
e2e_wait_for "Command for line 2>"
enter END
e2e_wait_for "CMND>"

for name in missing/NAME FULL; do
    enter SAVE
    e2e_wait_for "Please enter the filename of the program:"
    enter "$name"
    e2e_wait_for "Cannot save the program to that file.  Press any key"
    e2e_expect_row 19 "Cannot save the program to that file.  Press any key"
    e2e_keys Space
    e2e_wait_for "CMND>"
    e2e_expect_row 19 ""
done
enter SAVE
e2e_wait_for "Please enter the filename of the program:"
enter GOOD
e2e_wait_for "CMND>"
enter FINISH
e2e_wait_exit 5
e2e_expect_terminal_restored

[ -L "$work/FULL.MQP" ] && [ "$(readlink "$work/FULL.MQP")" = /dev/full ] ||
    e2e_fail "FULL.MQP is no longer the link to /dev/full"
[ ! -e "$work/missing" ] || e2e_fail "the missing directory was made"
cmp -s "$work/GOOD.MQP" <(printf 'PAUSE\r\nEND\r\n') ||
    e2e_fail "GOOD.MQP holds: $(od -An -c < "$work/GOOD.MQP")"

e2e_finish

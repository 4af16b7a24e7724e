#!/usr/bin/env bash
# The editor in a real terminal: a program typed line by line, listed, saved
# twice to one file and once more after a long message was cut to 38 characters.
. "$(dirname "$0")/harness.sh"

work="$E2E_TMP/work"
mkdir -p "$work"
e2e_start "$MQ_BIN/editor" "$work"
e2e_wait_for "CMND>"

enter() { e2e_type "$1"; e2e_keys Enter; }

enter prog
e2e_wait_for "Type START to start programming"
enter start
e2e_wait_for "Command for line 1>"
enter cls
e2e_wait_for "Command for line 2>"
enter print
e2e_wait_for "Please enter the message to display"
enter "Hello, World"
e2e_wait_for "Command for line 4>"
enter end
e2e_wait_for "Current mode : TOP LEVEL COMMAND"
enter SAVE
e2e_wait_for "Please enter the filename of the program:"
enter hello
e2e_wait_for "CMND>"
enter SAVE
e2e_wait_for "Please enter the filename of the program:"
enter hello

# A 60-character message: the keys past the 38th are refused.
e2e_editor_start
enter PRINT
e2e_wait_for "Please enter the message to display"
e2e_type "0123456789ABCDEFGHIJ0123456789abcdefghij0123456789QRSTUVWXYZ"
e2e_wait_for "PRINT 0123456789ABCDEFGHIJ0123456789abcdefgh"
e2e_expect_row 24 "PRINT 0123456789ABCDEFGHIJ0123456789abcdefgh"
e2e_keys Enter
e2e_wait_for "Command for line 3>"
e2e_expect_row 7 "2     0123456789ABCDEFGHIJ0123456789abcdefgh"
enter END
e2e_wait_for "CMND>"
enter SAVE
e2e_wait_for "Please enter the filename of the program:"
enter long
e2e_wait_for "CMND>"
enter FINISH
e2e_wait_exit 5
e2e_expect_terminal_restored

expected=$(printf 'CLS\r\nPRINT\r\nHello, World\r\nEND\r\n' | od -An -c)
got=$(od -An -c < "$work/hello.MQP")
[ "$got" = "$(printf 'CLS\r\nPRINT\r\nHello, World\r\nEND\r\nCLS\r\nPRINT\r\nHello, World\r\nEND\r\n' | od -An -c)" ] ||
    e2e_fail "hello.MQP holds: $got (one save is: $expected)"
cmp -s "$work/long.MQP" <(printf 'PRINT\r\n0123456789ABCDEFGHIJ0123456789abcdefgh\r\nEND\r\n') ||
    e2e_fail "long.MQP holds: $(od -An -c < "$work/long.MQP")"
[ "$(ls "$work")" = "$(printf 'hello.MQP\nlong.MQP')" ] || e2e_fail "files made: $(ls "$work")"

e2e_finish

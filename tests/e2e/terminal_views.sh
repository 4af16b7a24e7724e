#!/usr/bin/env bash
# Every other program in a window of 80x24 (terminal_sizes.sh has the editor
# and the runner): what it waits on is in sight, a prompt on row 25 taking
# the view down one row and back; and the runner's name prompt as a program
# picker, Tab listing the programs of the directory.
. "$(dirname "$0")/harness.sh"

rule=$(printf '═%.0s' $(seq 80))
cp "$MQ_SOURCE/helpview/mq.hlp" "$E2E_TMP/"
printf 'END\r\n' > "$E2E_TMP/cars.MQP"
printf 'END\r\n' > "$E2E_TMP/carts.MQP"
printf 'x' > "$E2E_TMP/cars.txt"

at_80x24() {
    e2e_restart "$1"
    e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 24
}

# The creator's form: guidance on row 23, the name typed on row 5.
at_80x24 "$MQ_BIN/creator"
e2e_expect_row 1 "Morvalinqua v1.12"
e2e_expect_row 23 "    Please enter the programs filename"
e2e_expect_row 24 "$rule"
e2e_type "abc"
e2e_expect_row 5 "    Program filename    : abc................................."
kill -TERM "$(e2e_pid)"
e2e_wait_exit 5

# The help viewer: the menu as at 80x25, a topic's "Press any key" on row 25.
at_80x24 "$MQ_BIN/helpview"
e2e_expect_row 1 "Morvalinqua v1.12"
e2e_expect_row 6 "   ╠════>Creating a program                                               ║"
e2e_keys Enter
e2e_expect_row 24 "Press any key"
e2e_expect_row 3 "    CREATING A PROGRAM"
e2e_keys Space
e2e_expect_row 1 "Morvalinqua v1.12"
e2e_expect_row 6 "   ╠════>Creating a program                                               ║"
kill -TERM "$(e2e_pid)"
e2e_wait_exit 5

# The disk manager: the menu, then the drive prompt on row 25 with what is
# typed at it.
at_80x24 "$MQ_BIN/diskmgr"
e2e_expect_row 1 "Morvalinqua v1.12"
e2e_expect_row 19 "Please select function you require"
e2e_keys Enter
e2e_type "car"
e2e_expect_row 24 "Please enter the drive name : car"
e2e_expect_row 1 "$rule"
kill -TERM "$(e2e_pid)"
e2e_wait_exit 5

# The main menu.
at_80x24 "$MQ_BIN/mq"
e2e_expect_row 1 "Morvalinqua v1.12"
e2e_expect_row 5 "                  ╠════>Create a program                   ║"
e2e_expect_row 24 "$rule"
kill -TERM "$(e2e_pid)"
e2e_wait_exit 5

# The runner's name prompt at 80x25: Tab completes as far as the programs
# agree, a second Tab lists them on a blank row without their extension,
# and the next key puts the row back.
e2e_restart "$MQ_BIN/runner"
e2e_wait_for "Please enter the name of the program to run"
e2e_type "c"
e2e_keys Tab
e2e_expect_row 25 "car"
e2e_keys Tab
e2e_expect_row 22 "cars   carts"
e2e_expect_row 23 "Please enter the name of the program to run"
e2e_type "t"
e2e_expect_row 22 ""
e2e_keys Tab
e2e_expect_row 25 "carts"
# The runner adds the extension: the program found, it runs to its END.
e2e_keys Enter
e2e_wait_for "CARTS.MQP"
e2e_wait_exit 5

e2e_finish

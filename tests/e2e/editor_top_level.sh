#!/usr/bin/env bash
# The editor in a real terminal: raw keys, glyphs, colours, the screen left
# after FINISH, and the terminal's modes after FINISH and after SIGTERM.
. "$(dirname "$0")/harness.sh"

e2e_start "$MQ_BIN/editor"
e2e_wait_for "CMND>"
e2e_expect_row 1 "Morvalinqua v1.12"
e2e_expect_row 2 "$(printf '═%.0s' $(seq 80))"
e2e_expect_row 3 "Current mode : TOP LEVEL COMMAND"
# The title is bright yellow on black, the working text bright white.
e2e_screen_colours | head -1 | grep -q $'\e\\[93m' || e2e_fail "title not bright yellow"
e2e_screen_colours | sed -n 3p | grep -q $'\e\\[97' || e2e_fail "working text not bright white"

# Lower case is upper-cased; Backspace edits the line.
e2e_type "helpx"
e2e_keys BSpace Enter
e2e_wait_for "Morvalinqua v1.12 comes complete"
e2e_keys Escape
e2e_wait_for "These are the basic keywords of QUIL:"
e2e_keys C-b
e2e_wait_for "These are the basic commands of QUIL:"
# An arrow key is two codes: the first ends this page, the second the next one.
e2e_keys Up
e2e_wait_for "Current mode : TOP LEVEL COMMAND"

e2e_type "nonsense"
e2e_keys Enter
e2e_wait_for "Command not recognised.  Press any key"
e2e_keys Space
e2e_type "finish"
e2e_keys Enter
e2e_wait_exit 5
e2e_expect_terminal_restored
# The last screen stays where it was, with the word as typed; in a 25-row
# window the shell's prompt takes row 25 and nothing scrolls.
e2e_expect_row 1 "Morvalinqua v1.12"
e2e_expect_row 3 "Current mode : TOP LEVEL COMMAND"
e2e_expect_row 5 "CMND> finish"
e2e_expect_row 24 "$(printf '═%.0s' $(seq 80))"
e2e_expect_row 25 "$"

e2e_finish

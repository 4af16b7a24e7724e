#!/usr/bin/env bash
# The help viewer in a real terminal on the suite's own help file: the menu,
# a topic and back, Escape on the last row; and no help file at all.
. "$(dirname "$0")/harness.sh"

cp "$MQ_SOURCE/helpview/mq.hlp" "$E2E_TMP/"
first_entry="   ╠════>Creating a program                                               ║"
e2e_start "$MQ_BIN/helpview"
e2e_wait_for "Return to the Main Menu"
e2e_expect_row 6 "$first_entry"
e2e_expect_row 11 "   ║     Return to the Main Menu                                          ║"
e2e_keys Down Enter
e2e_wait_for "WRITING A PROGRAM"
e2e_expect_row 4 "    WRITING A PROGRAM"
e2e_expect_row 25 "Press any key"
e2e_keys Space
e2e_wait_for "Return to the Main Menu"
e2e_expect_row 6 "$first_entry"
e2e_keys Up
e2e_wait_for "╠════>Return to the Main Menu"
e2e_keys Escape
e2e_wait_exit 5
e2e_expect_terminal_restored

# Without a help file: the message, and one key ends the viewer.
e2e_tmux kill-session -t "$E2E_SESSION" 2>/dev/null || true
rm -f "$E2E_TMP/stty.before" "$E2E_TMP/stty.after" "$E2E_TMP/pid"
mkdir "$E2E_TMP/empty"
e2e_start "$MQ_BIN/helpview" "$E2E_TMP/empty"
e2e_wait_for "Cannot find help file.  Press any key"
e2e_expect_row 25 "Cannot find help file.  Press any key"
e2e_alive || e2e_fail "the viewer ended before the key"
e2e_keys Space
e2e_wait_exit 5
e2e_expect_terminal_restored

e2e_finish

#!/usr/bin/env bash
# The creator in a real terminal: the form, No and a fresh form, Escape on
# Yes writing the title with CR LF, and a setup file that cannot be written.
. "$(dirname "$0")/harness.sh"

dots="...................................."
e2e_start "$MQ_BIN/creator"
e2e_wait_for "Please enter the programs filename"
e2e_expect_row 5 "    Program filename    : $dots"
e2e_type "Cars"
e2e_keys Enter
e2e_wait_for "Please enter the programs title"
e2e_type "Car fault adviser"
e2e_keys Enter
e2e_wait_for "Are you sure that this setup is OK"
e2e_expect_row 15 "                                 ╠════>Yes  ║"
e2e_expect_row 16 "                                 ║     No   ║"

# No gives a fresh, empty form; the pointer starts on Yes again.
e2e_keys Down
e2e_wait_for "╠════>No"
e2e_keys Enter
e2e_wait_for "Please enter the programs filename"
e2e_expect_row 5 "    Program filename    : $dots"
e2e_expect_row 15 ""
e2e_type "Cars"
e2e_keys Enter
e2e_type "Car fault adviser"
e2e_keys Enter
e2e_wait_for "Are you sure that this setup is OK"
e2e_expect_row 15 "                                 ╠════>Yes  ║"
e2e_keys Escape
e2e_wait_exit 5
e2e_expect_terminal_restored
printf 'Car fault adviser\r\n' | cmp -s - "$E2E_TMP/Cars.INF" ||
    e2e_fail "Cars.INF holds: $(od -c "$E2E_TMP/Cars.INF" 2>&1)"

# A missing directory: the message, one key, and nothing created.
e2e_tmux kill-session -t "$E2E_SESSION" 2>/dev/null || true
rm -f "$E2E_TMP/stty.before" "$E2E_TMP/stty.after" "$E2E_TMP/pid"
e2e_start "$MQ_BIN/creator"
e2e_wait_for "Please enter the programs filename"
e2e_type "nodir/x"
e2e_keys Enter
e2e_type "title"
e2e_keys Enter
e2e_wait_for "Are you sure that this setup is OK"
e2e_keys Enter
e2e_wait_for "Cannot write the setup file.  Press any key"
e2e_expect_row 25 "Cannot write the setup file.  Press any key"
e2e_alive || e2e_fail "the creator ended before the key"
e2e_keys Space
e2e_wait_exit 5
e2e_expect_terminal_restored
[ ! -e "$E2E_TMP/nodir" ] || e2e_fail "nodir was created"

e2e_finish

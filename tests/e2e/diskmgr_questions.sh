#!/usr/bin/env bash
# The disk manager's interpreter asking through a real terminal: the listing
# pausing a screenful at a time, and the question before a copy overwrites.
. "$(dirname "$0")/harness.sh"

work="$E2E_TMP/work"
mkdir -p "$work"
for i in $(seq 100 139); do : > "$work/f$i"; done
printf 'new' > "$work/a.txt"
printf 'old' > "$work/b.txt"
menu_prompt="Please select function you require"

e2e_start "$MQ_BIN/diskmgr" "$work"
e2e_wait_for "$menu_prompt"
e2e_keys Enter
e2e_wait_for "Please enter the drive name :"
e2e_keys Enter
e2e_wait_for "Press any key to continue . . ."
e2e_expect_row 25 "Press any key to continue . . ."
e2e_screen | grep -q "f118" || e2e_fail "first page incomplete"
e2e_screen | grep -q "f119" && e2e_fail "the pause came late"
e2e_keys Space
e2e_wait_for "42 file(s)"
e2e_screen | grep -q "Press any key" && e2e_fail "the pause prompt stayed"
e2e_keys Space
e2e_wait_for "$menu_prompt"

# The copy's output goes to NUL, its question to the screen.
e2e_keys Down Enter
e2e_wait_for "COPY A FILE"
e2e_type "a.txt"
e2e_keys Enter
e2e_type "b.txt"
e2e_keys Enter
e2e_wait_for "Overwrite b.txt (Yes/No/All)?"
e2e_expect_row 14 "Overwrite b.txt (Yes/No/All)?"
[ "$(cat "$work/b.txt")" = "old" ] || e2e_fail "b.txt changed before the answer"
# The answer is a line: the letter, then Enter, which stays with the answer.
# The letter's echo shows it was taken; the program then waits for the rest.
e2e_type "y"
e2e_expect_row 14 "Overwrite b.txt (Yes/No/All)? y"
e2e_waits_for_input
[ "$(cat "$work/b.txt")" = "old" ] || e2e_fail "b.txt changed before the Enter"
e2e_keys Enter
e2e_wait_for "$menu_prompt"
[ "$(cat "$work/b.txt")" = "new" ] || e2e_fail "b.txt was not overwritten"
e2e_waits_for_input
e2e_screen | grep -q "Please enter the drive name" && e2e_fail "the Enter reached the menu"

e2e_keys Up Enter
e2e_wait_exit 5
e2e_expect_terminal_restored
e2e_finish

#!/usr/bin/env bash
# Typed names in a real UTF-8 terminal: a pasted DEL pattern longer than its
# field is refused and deletes nothing, a name with letters beyond ASCII is
# the file of that name and lists as typed, and the editor's rule on row 24
# comes back when a long paste is given up with Escape.
. "$(dirname "$0")/harness.sh"

work="$E2E_TMP/work"
mkdir -p "$work"
k=$(printf 'k%.0s' $(seq 38))
for name in "${k}1-old.tmp" "${k}2-new.txt" other.txt café.txt; do
    printf 'x\r\n' > "$work/$name"
done
menu_prompt="Please select function you require"
rule=$(printf '═%.0s' $(seq 80))

e2e_start "$MQ_BIN/diskmgr" "$work"
e2e_wait_for "$menu_prompt"

# Cut to its first 39 characters, the pattern would take every file that
# starts with the k's.
e2e_keys Down Down Enter
e2e_wait_for "DELETE A FILE"
e2e_type "${k}*-old.tmp"
e2e_keys Enter
e2e_expect_row_stays 13 "Name too long"
for name in "${k}1-old.tmp" "${k}2-new.txt" other.txt café.txt; do
    [ -f "$work/$name" ] || e2e_fail "$name was deleted"
done
# What follows waits on screens that a failure here never reaches.
[ "$E2E_FAILED" -eq 0 ] || e2e_finish
e2e_keys Space
e2e_wait_for "$menu_prompt"

# café typed is café on the disk, in UTF-8, and the new name too.
e2e_keys Up Up Enter
e2e_wait_for "RENAME A FILE"
e2e_type "café.txt"
e2e_keys Enter
e2e_type "thé.txt"
e2e_keys Enter
e2e_wait_for "$menu_prompt"
[ -f "$work/thé.txt" ] && [ ! -e "$work/café.txt" ] || e2e_fail "café.txt was not renamed to thé.txt"
e2e_keys Enter
e2e_wait_for "Please enter the drive name :"
e2e_keys Enter
e2e_wait_for "file(s)"
e2e_screen | grep -q ' thé\.txt$' || e2e_fail "the listing does not show thé.txt"
e2e_keys Space
e2e_wait_for "$menu_prompt"
e2e_keys Up Enter
e2e_wait_exit 5
e2e_expect_terminal_restored

# A paste that runs over the rows below CMND>, then Escape: the rule is back.
e2e_restart "$MQ_BIN/editor" "$work"
e2e_wait_for "CMND>"
e2e_type "$(printf 'p%.0s' $(seq 1600))"
e2e_wait_for "pppppp"
e2e_expect_row 24 "$(printf 'p%.0s' $(seq 80))"
e2e_keys Escape
e2e_expect_row_stays 24 "$rule"
e2e_expect_row 5 "CMND>"
e2e_type "FINISH"
e2e_keys Enter
e2e_wait_exit 5
e2e_expect_terminal_restored

e2e_finish

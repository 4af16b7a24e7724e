#!/usr/bin/env bash
# The disk manager in a real terminal: the boxed menu, a listing, a copy
# chosen with Escape, a rename, a failed delete that waits for a key, the
# pointer back on the first entry, and the terminal after the last entry.
. "$(dirname "$0")/harness.sh"

work="$E2E_TMP/work"
mkdir -p "$work"
printf 'hello\r\n' > "$work/a.txt"
here=$(cd "$work" && pwd -P)
menu_prompt="Please select function you require"
edge="║"
pad() { printf '%-35s' "$1"; }

e2e_start "$MQ_BIN/diskmgr" "$work"
e2e_wait_for "$menu_prompt"
e2e_expect_row 4 "                  ╔$(printf '═%.0s' $(seq 40))╗"
e2e_expect_row 5 "                  ╠════>$(pad 'Directory of disk')$edge"
e2e_expect_row 9 "                  $edge     $(pad 'Return to the Main Menu')$edge"
e2e_expect_row 10 "                  ╚$(printf '═%.0s' $(seq 40))╝"
e2e_expect_row 20 "<──┘ to select."

# The listing stays until a key.
e2e_keys Enter
e2e_wait_for "Please enter the drive name :"
e2e_type "c:"
e2e_keys Enter
e2e_wait_for "1 file(s)"
e2e_expect_row 2 " Directory of $here"
e2e_keys Space
e2e_wait_for "$menu_prompt"

# Escape chooses like Enter; a copy that works goes straight back.
e2e_keys Down Escape
e2e_wait_for "COPY A FILE"
e2e_type "a.txt"
e2e_keys Enter
e2e_type "b.txt"
e2e_keys Enter
e2e_wait_for "$menu_prompt"
cmp -s "$work/a.txt" "$work/b.txt" || e2e_fail "b.txt is not a copy of a.txt"
e2e_expect_row 5 "                  ╠════>$(pad 'Directory of disk')$edge"

e2e_keys Up Up Enter
e2e_wait_for "RENAME A FILE"
e2e_type "b.txt"
e2e_keys Enter
e2e_type "c.txt"
e2e_keys Enter
e2e_wait_for "$menu_prompt"
[ -f "$work/c.txt" ] && [ ! -e "$work/b.txt" ] || e2e_fail "b.txt was not renamed to c.txt"

# A failed command keeps its message on the screen until a key.
e2e_keys Down Down Enter
e2e_wait_for "DELETE A FILE"
e2e_type "nothere"
e2e_keys Enter
e2e_expect_row_stays 13 "File not found"
e2e_keys Space
e2e_wait_for "$menu_prompt"
e2e_expect_row 13 ""
e2e_expect_row 5 "                  ╠════>$(pad 'Directory of disk')$edge"

# The last entry, chosen with Escape, ends the program.
e2e_keys Up Escape
e2e_wait_exit 5
e2e_expect_terminal_restored
[ -f "$work/a.txt" ] && [ -f "$work/c.txt" ] || e2e_fail "files lost"

e2e_finish

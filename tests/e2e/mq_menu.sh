#!/usr/bin/env bash
# The main menu in a real terminal: its look, a program started and the menu
# repainted whole when it ends, an interrupt that does not reach the menu,
# Help where the directory has no help file, the OS Shell, and Exit.
. "$(dirname "$0")/harness.sh"

menu_row() { printf '                  ║     %-35s║' "$1"; }
pointer_row() { printf '                  ╠════>%-35s║' "$1"; }
wait_for_menu() { e2e_wait_for "Please select function you require" 10; }

e2e_start "$MQ_BIN/mq"
wait_for_menu
e2e_expect_row 1 "Morvalinqua v1.12"
e2e_expect_row 4 "                  ╔$(printf '═%.0s' $(seq 40))╗"
e2e_expect_row 5 "$(pointer_row "Create a program")"
e2e_expect_row 11 "$(menu_row "Exit")"
e2e_expect_row 12 "                  ╚$(printf '═%.0s' $(seq 40))╝"
e2e_expect_row 19 "Please select function you require"
e2e_screen_colours | sed -n 4p | grep -q $'\e\\[93m╔' || e2e_fail "box not bright yellow"

# The editor runs as mq's child; an interrupt meant for it leaves mq alone.
e2e_keys Down Enter
e2e_wait_for "Current mode : TOP LEVEL COMMAND"
child=$(pgrep -P "$(e2e_pid)")
[ "$(readlink "/proc/$child/exe")" = "$(readlink -f "$MQ_BIN/editor")" ] ||
    e2e_fail "mq's child is $(readlink "/proc/$child/exe"), not the editor"
[ "$(readlink "/proc/$child/cwd")" = "$(readlink -f "$E2E_TMP")" ] ||
    e2e_fail "the editor runs in $(readlink "/proc/$child/cwd")"
kill -INT "$(e2e_pid)"
kill -QUIT "$(e2e_pid)"
e2e_type "finish"
e2e_keys Enter
wait_for_menu
e2e_alive || e2e_fail "mq ended on an interrupt sent while the editor ran"
# Repainted whole: nothing of the editor's screen is left, the pointer is on top.
e2e_expect_row 3 ""
e2e_expect_row 5 "$(pointer_row "Create a program")"
e2e_expect_row 6 "$(menu_row "Write a program")"

# Help in a directory without mq.hlp still finds the suite's help file.
e2e_keys Down Down Down Enter
e2e_wait_for "Return to the Main Menu"
e2e_keys Enter
e2e_wait_for "CREATING A PROGRAM"
e2e_keys Space
e2e_wait_for "Return to the Main Menu"
e2e_keys Up Enter
wait_for_menu

# The OS Shell: a clear screen with the way back, the shell here, exit.
e2e_keys Down Down Down Down Down Enter
e2e_wait_for "Type exit to return to the Main Menu"
e2e_expect_row 1 "Type exit to return to the Main Menu"
e2e_type "echo in-\$(pwd)"
e2e_keys Enter
e2e_wait_for "in-$E2E_TMP"
e2e_type "exit"
e2e_keys Enter
wait_for_menu
e2e_expect_row 5 "$(pointer_row "Create a program")"

# Exit, by Up from the first entry: the menu stays and the terminal is restored.
e2e_keys Up Escape
e2e_wait_exit 5
e2e_expect_terminal_restored
e2e_screen | grep -qF "$(pointer_row "Exit")" || e2e_fail "the menu did not stay on the screen"

# An mq with no programs beside it: each start fails with the message on row 25.
e2e_tmux kill-server 2>/dev/null
rm -f "$E2E_TMP/stty.before" "$E2E_TMP/stty.after" "$E2E_TMP/pid"
mkdir "$E2E_TMP/alone"
cp "$MQ_BIN/mq" "$E2E_TMP/alone/mq"
e2e_start "$E2E_TMP/alone/mq"
wait_for_menu
e2e_keys Down Down Enter
e2e_expect_row_stays 25 "Cannot start that program.  Press any key"
e2e_expect_row 7 "$(pointer_row "Run a program")"
e2e_keys Space
e2e_expect_row 25 ""
e2e_expect_row 5 "$(pointer_row "Create a program")"
e2e_keys Up Enter
e2e_wait_exit 5
e2e_expect_terminal_restored

e2e_finish

#!/usr/bin/env bash
# What only a real terminal shows: the Escape timeout against a sequence,
# typed UTF-8, clipping to a small window and the repaint when it grows, the
# repaint after SIGTSTP and fg, and the end on SIGHUP.
. "$(dirname "$0")/harness.sh"

e2e_start "$MQ_BIN/editor"
e2e_wait_for "CMND>"

# A lone Escape, then '[' and 'A' typed slowly, are three keys: one for each
# help page. Sent together, ESC [ A is one arrow key, taken whole: one page.
e2e_type "help"
e2e_keys Enter
e2e_wait_for "comes complete"
e2e_keys Escape
sleep 0.2
e2e_wait_for "basic keywords"
e2e_type "["
e2e_wait_for "basic commands"
e2e_type "A"
e2e_wait_for "TOP LEVEL COMMAND"
e2e_type "help"
e2e_keys Enter
e2e_wait_for "comes complete"
e2e_tmux send-keys -t "$E2E_SESSION" -H 1b 5b 41
e2e_wait_for "basic keywords"
e2e_keys Space
e2e_wait_for "basic commands"
e2e_keys Space
e2e_wait_for "TOP LEVEL COMMAND"

# Typed UTF-8 comes back as the same glyph.
e2e_type "café ╔"
e2e_wait_for "CMND> café ╔"
e2e_keys BSpace BSpace BSpace BSpace BSpace BSpace

# A smaller window shows what fits of the screen; growing back repaints it whole.
e2e_tmux resize-window -t "$E2E_SESSION" -x 40 -y 10
sleep 0.3
e2e_expect_row 1 "Morvalinqua v1.12"
e2e_expect_row 3 "Current mode : TOP LEVEL COMMAND"
e2e_screen | sed -n 2p | grep -q "^$(printf '═%.0s' $(seq 40))$" || e2e_fail "rule not clipped to 40 columns"
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
sleep 0.3
e2e_expect_row 2 "$(printf '═%.0s' $(seq 80))"
e2e_expect_row 24 "$(printf '═%.0s' $(seq 80))"
e2e_expect_row 5 "CMND>"

# After SIGTSTP and fg the screen is repainted whole and keys work. (The
# modes while stopped and after a signal are checked by signals.sh, under a
# host that does not restore them itself as the shell here does.)
kill -TSTP "$(e2e_pid)"
sleep 0.3
e2e_tmux send-keys -t "$E2E_SESSION" "clear; fg" Enter
sleep 0.5
e2e_expect_row 1 "Morvalinqua v1.12"
e2e_expect_row 3 "Current mode : TOP LEVEL COMMAND"
e2e_type "prog"
e2e_keys Enter
e2e_wait_for "Type START to start programming"

# SIGHUP while waiting for a line ends the process.
kill -HUP "$(e2e_pid)"
e2e_wait_exit 5
e2e_finish

#!/usr/bin/env bash
# The screen in the windows people have: at 80x24 the view follows row 25,
# so that whatever the program waits on is in sight; a smaller window shows
# a notice, drops the keys typed at it with the bell and gets the screen back
# whole when it grows; a terminal that cannot move the cursor ends the
# program at once.
. "$(dirname "$0")/harness.sh"

rule=$(printf '═%.0s' $(seq 80))

e2e_start "$MQ_BIN/editor"
e2e_wait_for "CMND>"
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 24

# Row 25 blank and the cursor above it: rows 1 to 24.
e2e_expect_row 1 "Morvalinqua v1.12"
e2e_expect_row 5 "CMND>"
e2e_expect_row 24 "$rule"

# A message on row 25: rows 2 to 25, so the message and the prompt are seen.
e2e_type "prog"
e2e_keys Enter
e2e_expect_row 24 "Type START to start programming"
e2e_expect_row 1 "$rule"
e2e_expect_row 2 "Current mode : PROGRAMMING"
e2e_type "sta"
e2e_expect_row 4 "CMND> sta"
e2e_keys BSpace BSpace BSpace
e2e_expect_row 4 "CMND>"

# Too small: a notice with both sizes. A key typed now is typed blind: it
# is dropped with the bell, never acted on when the screen comes back.
e2e_tmux resize-window -t "$E2E_SESSION" -x 60 -y 20
e2e_expect_row 2 "Window too small."
e2e_expect_row 3 "Needed:  80x24"
e2e_expect_row 4 "Present: 60x20"
bell_flag() { e2e_tmux display -p -t "$E2E_SESSION" '#{window_bell_flag}'; }
[ "$(bell_flag)" = 0 ] || e2e_fail "a bell before any key was dropped"
e2e_type "x"
e2e_poll '[ "$(bell_flag)" = 1 ]' || e2e_fail "no bell for the key typed under the notice"
e2e_expect_row 4 "Present: 60x20"

# Grown to 80x25, the whole screen is back, without the dropped key: the
# next key typed is the first one on the line.
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
e2e_expect_row 1 "Morvalinqua v1.12"
e2e_expect_row 2 "$rule"
e2e_expect_row 3 "Current mode : PROGRAMMING"
e2e_type "y"
e2e_expect_row 5 "CMND> y"
e2e_expect_row 24 "$rule"
e2e_expect_row 25 "Type START to start programming"
kill -TERM "$(e2e_pid)"
e2e_wait_exit 5

# The runner started at 80x24: its name prompt is on row 25, so the view
# shows rows 2 to 25 and the typed name is seen.
e2e_restart "$MQ_BIN/runner"
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 24
e2e_wait_for "Please enter the name of the program to run"
e2e_type "car"
e2e_expect_row 24 "car"
e2e_expect_row 22 "Please enter the name of the program to run"
e2e_expect_row 1 "$rule"
kill -TERM "$(e2e_pid)"
e2e_wait_exit 5

# TERM=dumb: one line on standard error, status 1, and no screen.
e2e_restart "TERM=dumb $MQ_BIN/editor"' 2>&1; echo "status=$?"'
e2e_wait_for "status=1"
e2e_screen | grep -q "TERM=dumb cannot move the cursor" || e2e_fail "no message naming TERM=dumb"
e2e_screen | grep -q "CMND>" && e2e_fail "the screen was drawn on a dumb terminal"

e2e_finish

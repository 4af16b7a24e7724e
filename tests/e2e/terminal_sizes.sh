#!/usr/bin/env bash
# The screen in the windows people have: at 80x24 the view follows row 25,
# so that whatever the program waits on is in sight; a smaller window shows
# a notice, holds the keys and gets the screen back whole when it grows; a
# terminal that cannot move the cursor ends the program at once.
. "$(dirname "$0")/harness.sh"

rule=$(printf '═%.0s' $(seq 80))

# Waits until row N shows TEXT, trailing spaces ignored.
wait_row() {
    local row=$1 want=$2 got="" i
    for i in $(seq 1 100); do
        got=$(e2e_screen | sed -n "${row}p" | sed 's/[[:space:]]*$//')
        [ "$got" = "$want" ] && return 0
        sleep 0.05
    done
    e2e_fail "row $row is '$got', expected '$want'"
}

# Starts the next program under a tmux server of its own, so that it never
# meets the one just being shut down.
start_again() {
    e2e_tmux kill-server >/dev/null 2>&1
    E2E_SOCKET="$E2E_SOCKET-next"
    rm -f "$E2E_TMP"/stty.* "$E2E_TMP/pid"
    e2e_start "$@"
}

e2e_start "$MQ_BIN/editor"
e2e_wait_for "CMND>"
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 24

# Row 25 blank and the cursor above it: rows 1 to 24.
wait_row 1 "Morvalinqua v1.12"
wait_row 5 "CMND>"
wait_row 24 "$rule"

# A message on row 25: rows 2 to 25, so the message and the prompt are seen.
e2e_type "prog"
e2e_keys Enter
wait_row 24 "Type START to start programming"
wait_row 1 "$rule"
wait_row 2 "Current mode : PROGRAMMING"
e2e_type "sta"
wait_row 4 "CMND> sta"
e2e_keys BSpace BSpace BSpace
wait_row 4 "CMND>"

# Too small: a notice with both sizes. A key typed now waits for the screen.
e2e_tmux resize-window -t "$E2E_SESSION" -x 60 -y 20
wait_row 2 "Window too small."
wait_row 3 "Needed:  80x24"
wait_row 4 "Present: 60x20"
e2e_type "x"
sleep 0.2
wait_row 4 "Present: 60x20"

# Grown to 80x25, the whole screen is back, with the key taken.
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
wait_row 1 "Morvalinqua v1.12"
wait_row 2 "$rule"
wait_row 3 "Current mode : PROGRAMMING"
wait_row 5 "CMND> x"
wait_row 24 "$rule"
wait_row 25 "Type START to start programming"
kill -TERM "$(e2e_pid)"
e2e_wait_exit 5

# The runner started at 80x24: its name prompt is on row 25, so the view
# shows rows 2 to 25 and the typed name is seen.
start_again "$MQ_BIN/runner"
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 24
e2e_type "car"
wait_row 24 "car"
wait_row 22 "Please enter the name of the program to run"
wait_row 1 "$rule"
kill -TERM "$(e2e_pid)"
e2e_wait_exit 5

# TERM=dumb: one line on standard error, status 1, and no screen.
start_again "TERM=dumb $MQ_BIN/editor"' 2>&1; echo "status=$?"'
e2e_wait_for "status=1"
e2e_screen | grep -q "TERM=dumb" || e2e_fail "no message naming TERM=dumb"
e2e_screen | grep -q "CMND>" && e2e_fail "the screen was drawn on a dumb terminal"

e2e_finish

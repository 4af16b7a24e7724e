#!/usr/bin/env bash
# What only a real terminal shows: the Escape timeout against a sequence,
# typed UTF-8, the notice in a small window and the repaint when it grows,
# the repaint after SIGTSTP and fg, the end on SIGHUP, a key split in two by
# a slow link, and a closed standard input.
. "$(dirname "$0")/harness.sh"

e2e_start "$MQ_BIN/editor"
e2e_wait_for "CMND>"

# A lone Escape, then '[' and 'A' typed slowly, are three keys: one for each
# help page. Sent together, ESC [ A is one arrow key, taken whole: one page.
e2e_type "help"
e2e_keys Enter
e2e_wait_for "comes complete"
e2e_keys Escape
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

# A window too small for the screen shows a notice with both sizes; growing
# back repaints the screen whole.
e2e_tmux resize-window -t "$E2E_SESSION" -x 40 -y 10
e2e_wait_for "Present: 40x10"
e2e_expect_row 1 "Morvalinqua v1.12"
e2e_expect_row 2 "Window too small."
e2e_expect_row 3 "Needed:  80x24"
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
e2e_wait_for "Current mode : TOP LEVEL COMMAND"
e2e_expect_row 2 "$(printf '═%.0s' $(seq 80))"
e2e_expect_row 24 "$(printf '═%.0s' $(seq 80))"
e2e_expect_row 5 "CMND>"

# After SIGTSTP and fg the screen is repainted whole and keys work. (The
# modes while stopped and after a signal are checked by signals.sh, under a
# host that does not restore them itself as the shell here does.)
# The shell's "clear" runs before "fg", so once the program runs again any
# title on the screen is its repaint.
kill -TSTP "$(e2e_pid)"
e2e_poll '[ "$(ps -o stat= -p "$(e2e_pid)" | cut -c1)" = T ]' || e2e_fail "the editor did not stop"
e2e_tmux send-keys -t "$E2E_SESSION" "clear; fg" Enter
e2e_poll '[ "$(ps -o stat= -p "$(e2e_pid)" | cut -c1)" != T ]' || e2e_fail "fg did not continue the editor"
e2e_expect_row 1 "Morvalinqua v1.12"
e2e_expect_row 3 "Current mode : TOP LEVEL COMMAND"
e2e_type "prog"
e2e_keys Enter
e2e_wait_for "Type START to start programming"

# SIGHUP while waiting for a line ends the process.
kill -HUP "$(e2e_pid)"
e2e_wait_exit 5

# Over a slow link Down can arrive as ESC, then "[B" 60 ms later: in the
# disk manager's menu it still moves the pointer, and a lone Escape still
# chooses the entry under it. The terminal sends both halves, 60 ms apart,
# in one command. A loaded machine can still stretch that gap past the
# decoder's wait, so a try that chose the entry is made again; a decoder
# that does not wait fails every try.
split_down_moves_pointer() {
    e2e_restart "$MQ_BIN/diskmgr"
    e2e_wait_for "Please select function you require" || return 1
    e2e_tmux send-keys -t "$E2E_SESSION" -H 1b \; run-shell 'sleep 0.06' \; \
        send-keys -t "$E2E_SESSION" -l "[B"
    e2e_poll 'e2e_screen | grep -q "╠════>Copy a file\|DIRECTORY\|drive name"'
    e2e_screen | grep -q "╠════>Copy a file" && ! e2e_screen | grep -q "DIRECTORY\|drive name"
}
tries=1
until split_down_moves_pointer; do
    if [ $tries -eq 3 ]; then
        e2e_fail "a Down split 60 ms apart did not move the pointer in $tries tries"
        break
    fi
    tries=$((tries + 1))
done
e2e_keys Escape
e2e_wait_for "COPY A FILE"
e2e_screen | grep -q "\[B" && e2e_fail "the split Down was typed into the next prompt"
kill -TERM "$(e2e_pid)"
e2e_wait_exit 5

# With standard input closed, input ends at once and the program ends. With
# standard output closed there is no screen: the program says so and ends
# with status 1, as cat does, with or without the other two.
for program in editor runner creator helpview diskmgr mq; do
    timeout 10 "$MQ_BIN/$program" <&- >/dev/null 2>&1
    status=$?
    [ $status -eq 0 ] || e2e_fail "$program <&- ended with status $status (124: it hangs)"
    timeout 10 "$MQ_BIN/$program" >&- 2> "$E2E_TMP/err" < /dev/null
    status=$?
    [ $status -eq 1 ] && [ "$(cat "$E2E_TMP/err")" = "$program: cannot write to standard output: Bad file descriptor" ] ||
        e2e_fail "$program >&- ended with status $status (124: it hangs), saying '$(cat "$E2E_TMP/err")'"
    timeout 10 "$MQ_BIN/$program" <&- >&- 2>&-
    status=$?
    [ $status -eq 1 ] || e2e_fail "$program <&- >&- 2>&- ended with status $status (124: it hangs)"
done
e2e_finish

#!/usr/bin/env bash
# The editor in a real terminal, ended by a signal while it holds lines that
# no SAVE has written: a hang-up keeps them in editor-kept.MQP, as SAVE
# would write them, and a second one in editor-kept-2.MQP beside it; after a
# SAVE with nothing typed since, a kill keeps nothing. Each time the
# terminal's modes are as before and the status is the signal's. Last, the
# window closed under the editor keeps its lines too.
. "$(dirname "$0")/harness.sh"

work="$E2E_TMP/work"
mkdir -p "$work"
enter() { e2e_type "$1"; e2e_keys Enter; }

# Starts the editor in work and types a program of one PRINT and one ASK,
# without END.
type_program() {
    e2e_restart "$MQ_BIN/editor; echo status=\$?" "$work"
    e2e_wait_for "CMND>"
    e2e_editor_start
    enter PRINT
    e2e_wait_for "Please enter the message to display"
    enter "$1"
    e2e_wait_for "Command for line 3>"
    enter ASK
    e2e_wait_for "Please enter the question to ask"
    enter "Is it raining?"
    e2e_wait_for "Command for line 5>"
}

# Sends the signal to the editor and waits for its end.
end_by() {
    e2e_waits_for_input
    kill "-$1" "$(e2e_pid)"
    e2e_wait_exit 5
    e2e_expect_terminal_restored
    e2e_wait_for "status=$2"
}

type_program "Hello there"
end_by HUP 129
e2e_wait_for "editor: ended by SIGHUP; the program not saved is in editor-kept.MQP"
cmp -s "$work/editor-kept.MQP" <(printf 'PRINT\r\nHello there\r\nASK\r\nIs it raining?\r\n') ||
    e2e_fail "editor-kept.MQP holds: $(od -An -c "$work/editor-kept.MQP")"

type_program "Second"
end_by TERM 143
e2e_wait_for "the program not saved is in editor-kept-2.MQP"
cmp -s "$work/editor-kept-2.MQP" <(printf 'PRINT\r\nSecond\r\nASK\r\nIs it raining?\r\n') ||
    e2e_fail "editor-kept-2.MQP holds: $(od -An -c "$work/editor-kept-2.MQP")"
cmp -s "$work/editor-kept.MQP" <(printf 'PRINT\r\nHello there\r\nASK\r\nIs it raining?\r\n') ||
    e2e_fail "the second kill changed editor-kept.MQP"

# Saved, and nothing typed since: nothing to keep.
type_program "Saved"
enter END
e2e_wait_for "Current mode : TOP LEVEL COMMAND"
enter SAVE
e2e_wait_for "Please enter the filename of the program:"
enter saved
e2e_wait_for "CMND>"
end_by TERM 143
[ -e "$work/editor-kept-3.MQP" ] && e2e_fail "a kill after SAVE kept the saved program again"
e2e_screen | grep -q "not saved" && e2e_fail "a kill after SAVE says a program was kept"
cmp -s "$work/saved.MQP" <(printf 'PRINT\r\nSaved\r\nASK\r\nIs it raining?\r\nEND\r\n') ||
    e2e_fail "saved.MQP holds: $(od -An -c "$work/saved.MQP")"

# The window closed: the terminal hangs up, and the editor may read the end
# of its input before the signal comes.
type_program "Closed"
e2e_waits_for_input
pid=$(e2e_pid)
e2e_tmux kill-session -t "$E2E_SESSION"
e2e_poll '! kill -0 "$pid" 2>/dev/null' || e2e_fail "the editor stayed after its window closed"
cmp -s "$work/editor-kept-3.MQP" <(printf 'PRINT\r\nClosed\r\nASK\r\nIs it raining?\r\n') ||
    e2e_fail "editor-kept-3.MQP holds: $(od -An -c "$work/editor-kept-3.MQP" 2>&1)"
e2e_finish

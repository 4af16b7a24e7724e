#!/usr/bin/env bash
# mq test --record at a real terminal (tmux): each question is a prompt with
# the line editor, the case is kept on "y" and mq test passes on it; "n"
# keeps nothing; the terminal's modes are as before either way.
. "$(dirname "$0")/../e2e/harness.sh"

cp "$MQ_SOURCE/examples/car.MQP" "$E2E_TMP/"
e2e_start "$MQ_BIN/mq test car --record 'no start'"
e2e_wait_for "Does the engine turn over?"
e2e_wait_for_line "> "
# Edited before Enter: "NX", Backspace, Home, a typed "x" deleted again.
e2e_type "NX"
e2e_keys BSpace
e2e_type "O"
e2e_keys Home
e2e_type "x"
e2e_keys Left Delete
e2e_wait_for "> NO"
e2e_keys Enter
e2e_wait_for "Check the battery"
e2e_wait_for "(y/n)"
e2e_type "y"
e2e_keys Enter
e2e_wait_exit
e2e_expect_terminal_restored
want=$'test: no start\nask: Does the engine turn over?\nanswer: NO\nexpect: Check the battery'
[ "$(cat "$E2E_TMP/car.MQT")" = "$want" ] || e2e_fail "car.MQT is not the case: $(od -c "$E2E_TMP/car.MQT")"
(cd "$E2E_TMP" && "$MQ_BIN/mq" test car) | grep -qx "PASS no start" || e2e_fail "mq test fails the case"

kept=$(od -c "$E2E_TMP/car.MQT")
e2e_restart "$MQ_BIN/mq test car --record declined"
e2e_wait_for_line "> "
e2e_type "yes"
e2e_keys Enter
e2e_wait_for "(y/n)"
e2e_type "n"
e2e_keys Enter
e2e_wait_for "Nothing kept."
e2e_wait_exit
e2e_expect_terminal_restored
[ "$(od -c "$E2E_TMP/car.MQT")" = "$kept" ] || e2e_fail "a declined case changed car.MQT"
e2e_finish

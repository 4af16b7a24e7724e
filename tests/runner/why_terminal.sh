#!/usr/bin/env bash
# F1 at the runner's answer prompt in a real terminal (tmux): the page says
# why the question is asked, and a key gives back the half-typed answer,
# which Enter then takes.
. "$(dirname "$0")/../e2e/harness.sh"

cp "$MQ_SOURCE/examples/car.MQP" "$E2E_TMP/"
e2e_start "$MQ_BIN/runner"
e2e_wait_for "Please enter the name of the program to run"
e2e_type "car"
e2e_keys Enter
e2e_wait_for "Please enter your respose to that question"
e2e_type "N"
e2e_waits_for_input
before=$(e2e_screen)
e2e_keys F1
e2e_wait_for "Why this question is asked"
e2e_screen | grep -qF 'expected answer "NO"' || e2e_fail "the page does not name the IF's expected answer"
e2e_type "x"
e2e_wait_for "Please enter your respose to that question"
e2e_waits_for_input
[ "$(e2e_screen)" = "$before" ] || e2e_fail "the prompt did not come back as it was"
e2e_type "O"
e2e_keys Enter
e2e_wait_for "Check the battery"
e2e_keys Enter
e2e_wait_exit
e2e_expect_terminal_restored
e2e_finish

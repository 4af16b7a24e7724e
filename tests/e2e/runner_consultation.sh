#!/usr/bin/env bash
# The runner in a real terminal: the name prompt, a question over the yellow
# guide, the conclusions screen, and the terminal's modes after the last key.
. "$(dirname "$0")/harness.sh"

printf '%s\r\n' CLS PRINT "Welcome to the car fault adviser" ASK "Does the engine turn over?" \
    IF NO "The starter motor works" "Check the battery" CONCLUSIONS PAUSE END > "$E2E_TMP/car.MQP"

e2e_start "$MQ_BIN/runner"
e2e_wait_for "Please enter the name of the program to run"
e2e_expect_row 1 "Morvalinqua v1.12"
e2e_type "car"
e2e_keys Enter
e2e_wait_for "Please enter your respose to that question"
e2e_expect_row 6 "    Welcome to the car fault adviser"
e2e_expect_row 7 "    Does the engine turn over?"
e2e_expect_row 20 "    ........................................"
e2e_screen_colours | sed -n 20p | grep -q $'\e\\[93m\\.' || e2e_fail "answer guide not bright yellow"

e2e_type "no"
e2e_keys Enter
e2e_wait_for "Please press a key"
e2e_expect_row 6 "    Check the battery"
e2e_expect_row 20 ""
e2e_keys Space
e2e_wait_exit 5
e2e_expect_terminal_restored
# The conclusions stay where they were; the shell's prompt takes row 25 and
# the title does not scroll away.
e2e_expect_row 1 "Morvalinqua v1.12"
e2e_expect_row 6 "    Check the battery"
e2e_expect_row 25 "$"

e2e_finish

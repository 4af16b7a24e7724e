#!/usr/bin/env bash
# mq edit in a real terminal with vi: the editor gets the terminal, a text
# with a problem brings the question, "e" opens the editor again, and the
# corrected text replaces the file; the terminal's modes are as before.
# An editor that leaves the terminal raw and silent does not spoil the
# question after it, nor the shell after mq.
. "$(dirname "$0")/../e2e/harness.sh"

cp "$MQ_SOURCE/examples/car.MQP" "$E2E_TMP/"
unchanged=$(od -c < "$E2E_TMP/car.MQP")
printf '%s\n' 'printf "print\nhello\n" > "$1"; stty raw -echo' > "$E2E_TMP/raw-editor.sh"
e2e_start "VISUAL='sh $E2E_TMP/raw-editor.sh' $MQ_BIN/mq edit car"
e2e_wait_for "What now? (e)dit again, (d)iscard, (s)ave anyway"
e2e_type "d"
e2e_wait_for "anyway d"
e2e_keys Enter
e2e_wait_for "car.MQP is unchanged"
e2e_wait_exit
e2e_expect_terminal_restored
[ "$(od -c < "$E2E_TMP/car.MQP")" = "$unchanged" ] || e2e_fail "a discarded edit changed car.MQP"

vi=$(command -v vi) || {
    echo "vi part skipped: no vi"
    e2e_finish
}
chmod 640 "$E2E_TMP/car.MQP"
# The example without the PAUSE after its CONCLUSIONS.
want=$(sed '11d' "$E2E_TMP/car.MQP" | od -c)

e2e_restart "VISUAL='$vi -u NONE' $MQ_BIN/mq edit car"
e2e_wait_for "Check the battery"
e2e_keys 1G c w
e2e_type "cls"
e2e_keys Escape
e2e_type ":wq"
e2e_keys Enter
e2e_wait_for "What now? (e)dit again, (d)iscard, (s)ave anyway"
e2e_screen | grep -qF 'car.MQP:1: warning: "cls" is no statement' ||
    e2e_fail "the warning for line 1 is not shown"
e2e_type "e"
e2e_keys Enter
e2e_wait_for "Check the battery"
e2e_keys 1G c w
e2e_type "CLS"
e2e_keys Escape 1 1 G d d
e2e_type ":wq"
e2e_keys Enter
e2e_wait_exit
e2e_expect_terminal_restored
[ "$(od -c < "$E2E_TMP/car.MQP")" = "$want" ] ||
    e2e_fail "car.MQP is not the corrected program: $(od -c < "$E2E_TMP/car.MQP" | head -5)"
[ "$(stat -c %a "$E2E_TMP/car.MQP")" = 640 ] || e2e_fail "car.MQP lost its mode"
e2e_finish

#!/usr/bin/env bash
# Without a terminal: keys and lines come from standard input, no control
# sequence is written, and the final screen comes out as 25 lines of text.
. "$(dirname "$0")/harness.sh"

out="$E2E_TMP/out.txt"
printf 'help\n\n\n\nnonsense\n\nfinish\n' | "$MQ_BIN/editor" > "$out"
[ "$(wc -l < "$out")" -eq 25 ] || e2e_fail "expected 25 lines, got $(wc -l < "$out")"
if grep -q $'\e' "$out"; then e2e_fail "control sequences in batch output"; fi
[ "$(sed -n 1p "$out")" = "Morvalinqua v1.12" ] || e2e_fail "row 1: $(sed -n 1p "$out")"
[ "$(sed -n 5p "$out")" = "CMND> finish" ] || e2e_fail "row 5: $(sed -n 5p "$out")"
[ "$(sed -n 7p "$out")" = "" ] || e2e_fail "the refused-command message was not erased"
[ "$(sed -n 24p "$out")" = "$(printf '═%.0s' $(seq 80))" ] || e2e_fail "row 24 is not the rule"

# End of input on /dev/null and on a closed pipe ends the program at once.
for source in /dev/null pipe; do
    start=$(date +%s%N)
    if [ "$source" = pipe ]; then
        printf 'prog' | timeout 5 "$MQ_BIN/editor" > /dev/null
    else
        timeout 5 "$MQ_BIN/editor" < /dev/null > /dev/null
    fi
    status=$?
    elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
    [ "$status" -ne 124 ] || e2e_fail "editor did not end on end of input ($source)"
    [ "$elapsed" -lt 1000 ] || e2e_fail "editor took ${elapsed} ms to end ($source)"
done
# Through the menu from one pipe: each program reads only what it uses, so
# the runner started by mq gets the name and the answer, and mq the keys
# after them. Each writes its final screen when it ends.
cp "$MQ_SOURCE/examples/car.MQP" "$E2E_TMP/"
(cd "$E2E_TMP" && printf '\e[B\e[B\ncar\nNO\n\n\e[A\n' | timeout 10 "$MQ_BIN/mq" > menu.txt)
[ "$(wc -l < "$E2E_TMP/menu.txt")" -eq 50 ] || e2e_fail "expected two screens from mq, got $(wc -l < "$E2E_TMP/menu.txt") lines"
[ "$(sed -n 6p "$E2E_TMP/menu.txt")" = "    Check the battery" ] || e2e_fail "runner's conclusions: $(sed -n 6p "$E2E_TMP/menu.txt")"
sed -n 36p "$E2E_TMP/menu.txt" | grep -q "╠════>Exit" || e2e_fail "mq did not end on Exit"
e2e_finish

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
# Through the menu from one input, a pipe or a file: each program takes only
# what it uses, so the runner started by mq gets the name and the answer,
# and mq the keys after them. Each writes its final screen when it ends.
cp "$MQ_SOURCE/examples/car.MQP" "$E2E_TMP/"
printf '\e[B\e[B\ncar\nNO\n\n\e[A\n' > "$E2E_TMP/menu.keys"
for source in pipe file; do
    if [ "$source" = pipe ]; then
        (cd "$E2E_TMP" && timeout 10 "$MQ_BIN/mq" < <(cat menu.keys) > menu.txt)
    else
        (cd "$E2E_TMP" && timeout 10 "$MQ_BIN/mq" < menu.keys > menu.txt)
    fi
    [ "$(wc -l < "$E2E_TMP/menu.txt")" -eq 50 ] || e2e_fail "$source: expected two screens from mq, got $(wc -l < "$E2E_TMP/menu.txt") lines"
    [ "$(sed -n 6p "$E2E_TMP/menu.txt")" = "    Check the battery" ] || e2e_fail "$source: runner's conclusions: $(sed -n 6p "$E2E_TMP/menu.txt")"
    sed -n 36p "$E2E_TMP/menu.txt" | grep -q "╠════>Exit" || e2e_fail "$source: mq did not end on Exit"
done

# What a program does not take is left for whoever reads on: after the
# runner's name, answer and key, the next reader gets the rest byte for byte,
# from a pipe and from a file longer than any block read at once.
{
    printf 'car\nNO\n\n'
    for i in $(seq 4000); do printf 'left over %d\n' "$i"; done
} > "$E2E_TMP/answers.txt"
tail -n +4 "$E2E_TMP/answers.txt" > "$E2E_TMP/rest.expected"
for source in pipe file; do
    if [ "$source" = pipe ]; then
        (cd "$E2E_TMP" && cat answers.txt | timeout 10 bash -c '"$0/runner" > screen.txt; cat > rest.txt' "$MQ_BIN")
    else
        (cd "$E2E_TMP" && timeout 10 bash -c '"$0/runner" > screen.txt; cat > rest.txt' "$MQ_BIN" < answers.txt)
    fi
    [ "$(sed -n 6p "$E2E_TMP/screen.txt")" = "    Check the battery" ] || e2e_fail "$source: runner's conclusions: $(sed -n 6p "$E2E_TMP/screen.txt")"
    cmp -s "$E2E_TMP/rest.txt" "$E2E_TMP/rest.expected" || e2e_fail "$source: the rest differs: $(cmp "$E2E_TMP/rest.txt" "$E2E_TMP/rest.expected" 2>&1)"
done
e2e_finish

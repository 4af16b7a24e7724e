#!/usr/bin/env bash
# The runner fed through a pipe: the answers come as lines and the final
# screen, the conclusions, is written to standard output as 25 lines of text.
. "$(dirname "$0")/harness.sh"

cd "$E2E_TMP" || exit 1
printf '%s\r\n' CLS PRINT "Welcome to the car fault adviser" ASK "Does the engine turn over?" \
    IF NO "The starter motor works" "Check the battery" CONCLUSIONS PAUSE END > NAME.MQP

rule=$(printf '═%.0s' $(seq 80))
for answer in no yes; do
    printf 'NAME\n%s\n\n' "$answer" | "$MQ_BIN/runner" > out.txt
    if [ "$answer" = no ]; then conclusion="Check the battery"; else conclusion="The starter motor works"; fi
    {
        printf 'Morvalinqua v1.12\n%s\n\n\n\n' "$rule"
        printf '    %s\n' "$conclusion"
        for _ in $(seq 7 23); do printf '\n'; done
        printf '%s\n\n' "$rule"
    } > expected.txt
    cmp -s out.txt expected.txt || e2e_fail "answer $answer: out.txt differs: $(diff out.txt expected.txt | head -5)"
done

# Input that ends at the question ends the runner: the question stays the last screen.
printf 'NAME\n' | "$MQ_BIN/runner" > out.txt
grep -qx '    Does the engine turn over?' out.txt || e2e_fail "input ending at the question: $(cat out.txt)"

e2e_finish

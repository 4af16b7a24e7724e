#!/usr/bin/env bash
# mq's subcommands as a script calls them: help and version on standard
# output, usage errors on standard error with status 2, answers through a
# pipe, and no wait on a FIFO or a terminal that is not there.
set -u
mq=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
cd "$tmp" || exit 1

# Runs mq with a time limit; the status, out and err files hold the rest.
run() {
    timeout 10 "$mq" "$@" > out 2> err
    status=$?
    [ "$status" -ne 124 ] || fail "mq $*: still running after 10 seconds"
}

for help in help --help; do
    run $help < /dev/null
    [ "$status" -eq 0 ] || fail "mq $help: status $status"
    for command in check list edit run; do
        grep -q "^  $command PROGRAM" out || fail "mq $help does not list $command: $(cat out)"
    done
    [ ! -s err ] || fail "mq $help wrote to standard error: $(cat err)"
done
run --version < /dev/null
[ "$status" -eq 0 ] && grep -q '1\.12' out && [ ! -s err ] ||
    fail "mq --version: status $status, out '$(cat out)', err '$(cat err)'"

# Wrong arguments: the reason and a pointer to the help on standard error, status 2.
for arguments in "check" "list a b" "edit" "run" "run car --format xml" "run car --bogus" \
    "run a b" "run car --answers" "help me" "--version 2"; do
    # shellcheck disable=SC2086
    run $arguments < /dev/null
    [ "$status" -eq 2 ] || fail "mq $arguments: status $status, expected 2"
    grep -q "^Try 'mq .*--help' for more information.$" err || fail "mq $arguments: stderr '$(cat err)'"
    [ ! -s out ] || fail "mq $arguments wrote to standard output"
done

printf '%s\r\n' CLS ASK "Does the engine turn over?" IF NO "The starter motor works" \
    "Check the battery" CONCLUSIONS END > car.MQP

# Answers from a pipe, from "-" and from a file; the text is UTF-8.
for way in pipe dash file; do
    case $way in
        pipe) run run car <<< no ;;
        dash) run run car.MQP --answers - <<< no ;;
        file) echo no > answers; run run car --answers=answers < /dev/null ;;
    esac
    [ "$status" -eq 0 ] && [ "$(cat out)" = "Check the battery" ] ||
        fail "mq run by $way: status $status, out '$(cat out)', err '$(cat err)'"
done
run run car --format json < /dev/null
[ "$status" -eq 1 ] && grep -q '"outcome":"out_of_answers"' out &&
    grep -q 'ran out at the question on line 3' err ||
    fail "mq run without answers: status $status, out '$(cat out)', err '$(cat err)'"

# With standard output closed a tool's report could not be read: it says so
# and ends with status 1, as cat does. Closed standard input and error are
# opened on /dev/null, so the program file opened next never stands in for
# them.
timeout 10 "$mq" list car >&- 2> err
status=$?
[ "$status" -eq 1 ] && [ "$(cat err)" = "mq: cannot write to standard output: Bad file descriptor" ] ||
    fail "mq list with standard output closed: status $status, err '$(cat err)'"
timeout 10 "$mq" check car <&- >&- 2>&-
status=$?
[ "$status" -eq 1 ] || fail "mq check with every standard stream closed: status $status"
timeout 10 "$mq" check car <&- 2>&- > out
status=$?
[ "$status" -eq 0 ] || fail "mq check with standard input and error closed: status $status"

# A FIFO, a directory and a name with a folder: a reason, never a wait.
mkfifo pipe.MQP
mkdir dir.MQP
for command in check list run edit test graph; do
    for name in pipe dir sub/car; do
        VISUAL=true run $command $name < /dev/null
        [ "$status" -eq 2 ] && [ -s err ] ||
            fail "mq $command $name: status $status, err '$(cat err)'"
    done
done

# A missing program is reported before the answers are opened, so a FIFO
# of answers that nobody writes yet is no wait either.
mkfifo answers.fifo
run run missing --answers answers.fifo
[ "$status" -eq 2 ] && grep -q 'missing.MQP: No such file or directory' err ||
    fail "mq run missing --answers FIFO: status $status, err '$(cat err)'"

# mq edit without a terminal: a text with problems is discarded.
printf '#!/bin/sh\nprintf "print\\nhi\\n" > "$1"\n' > editor.sh
chmod +x editor.sh
cp car.MQP before.MQP
VISUAL="$tmp/editor.sh" run edit car < /dev/null
[ "$status" -eq 1 ] && cmp -s car.MQP before.MQP ||
    fail "mq edit without a terminal: status $status, err '$(cat err)'"
EDITOR="$tmp/editor.sh" VISUAL='' run edit car < /dev/null
[ "$status" -eq 1 ] && grep -q 'car.MQP:1: warning' err ||
    fail "mq edit with EDITOR: status $status, err '$(cat err)'"

# On a terminal the question is asked, and a line answers it.
for answer in d s; do
    cp before.MQP car.MQP
    printf '%s\n' $answer | VISUAL="$tmp/editor.sh" timeout 10 script -qec "'$mq' edit car" /dev/null \
        > pty.out 2>&1
    status=$?
    grep -q 'What now? (e)dit again, (d)iscard, (s)ave anyway' pty.out ||
        fail "mq edit on a terminal did not ask: $(cat pty.out)"
    if [ $answer = s ]; then
        [ "$status" -eq 0 ] && [ "$(cat car.MQP)" = "$(printf 'print\r\nhi\r')" ] ||
            fail "mq edit, save anyway: status $status, car.MQP '$(cat car.MQP)'"
    else
        [ "$status" -eq 1 ] && cmp -s car.MQP before.MQP ||
            fail "mq edit, discard: status $status"
    fi
done
cp before.MQP car.MQP

# mq ended by a signal once the editor has had the private copy keeps it,
# with what the user saved, says where, and leaves the program file as it was.
mkdir "$tmp/private"
printf '#!/bin/sh\nprintf "print\\n" > "$1"\nkill -TERM "$(cat "%s/mq.pid")"\nsleep 5\n' "$tmp" > killer.sh
chmod +x killer.sh
TMPDIR="$tmp/private" VISUAL="$tmp/killer.sh" timeout 10 "$mq" edit car < /dev/null > out 2> err &
echo $! > mq.pid
wait $!
status=$?
kept=$(echo "$tmp"/private/mq-edit-kept-*/car.MQP)
[ "$status" -eq 143 ] && [ "$(ls -A "$tmp/private")" = "$(basename "$(dirname "$kept")")" ] &&
    [ "$(cat "$kept")" = print ] && grep -qxF "mq: ended by SIGTERM; your text is in $kept" err &&
    cmp -s car.MQP before.MQP ||
    fail "mq edit ended by SIGTERM: status $status, left '$(ls -AR "$tmp/private")', err '$(cat err)'"

# Answers typed on a terminal: each question is shown before its answer is read.
printf 'no\n' | timeout 10 script -qec "'$mq' run car" /dev/null > pty.out 2>&1
grep -q 'Does the engine turn over? ' pty.out && grep -q 'Check the battery' pty.out ||
    fail "mq run on a terminal: $(cat pty.out)"

# Output that cannot be written is an error, not a silent loss.
printf '%s\r\n' PAUSE > bad.MQP
"$mq" test car --generate > car.MQT || fail "mq test car --generate: status $?"
for arguments in "list car" "check bad" "run car --answers answers" "test car" \
    "test car --generate" "graph car"; do
    # shellcheck disable=SC2086
    timeout 10 "$mq" $arguments > /dev/full 2> err < /dev/null
    status=$?
    [ "$status" -eq 2 ] && grep -q 'cannot write' err ||
        fail "mq $arguments > /dev/full: status $status, err '$(cat err)'"
done

# mq check leaves the file as it was.
before=$(stat -c '%y %s %a' car.MQP)
run check car < /dev/null
[ "$status" -eq 0 ] && [ ! -s out ] || fail "mq check car: status $status, out '$(cat out)'"
[ "$(stat -c '%y %s %a' car.MQP)" = "$before" ] || fail "mq check changed the file"

[ $failed -eq 0 ] && echo ok
exit $failed

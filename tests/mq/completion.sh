#!/usr/bin/env bash
# mq's bash completion, loaded into bash and called as bash calls it, with
# COMP_WORDS and COMP_CWORD: the commands and programs, each command's
# options and their values, and program names from the current folder.
set -u
mq=$(realpath "$1")
script=$(realpath "$2")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# shellcheck source=/dev/null
. "$script" || { echo "FAIL: $script does not load" >&2; exit 1; }
[ "$(complete -p mq)" = "complete -F _mq mq" ] || fail "mq's completion is '$(complete -p mq)'"

# A folder with program files, a hidden one, a folder and other files.
cd "$tmp" || exit 1
printf 'CLS\r\n' > car.MQP
printf 'CLS\r\n' > animals.MQP
printf 'CLS\r\n' > 'two words.MQP'
printf 'CLS\r\n' > .hidden.MQP
printf 'CLS\r\n' > lower.mqp
printf 'CLS\r\n' > .MQP
mkdir folder.MQP
touch answers.txt
printf 'default: no\r\ntest: cold start\r\nexpect: x\r\ntest:  warm\r\ntest: cold  \r\n' > car.MQT

# Each case: the words after mq, the last one being completed (a trailing
# space: an empty word), '|', and the replies, sorted, ',' between. Each is
# completed in a bash of its own, as a fresh shell would.
while IFS='|' read -r words replies; do
    read -ra typed <<< "$words"
    [[ $words == *' ' || -z $words ]] && typed+=("")
    got=$(timeout 10 bash -c '. "$1"; shift; cd "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _mq
        printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ","' \
        completion "$script" "$tmp" "$mq" "${typed[@]}")
    # "@options COMMAND": the options that mq COMMAND --help lists, read
    # here with grep, apart from the script's own reading.
    if [[ $replies == @options* ]]; then
        replies=$("$mq" "${replies#@options }" --help | grep -o '^  --[a-z-]*' | sed 's/^  //' |
            grep -- "^${typed[-1]}" | LC_ALL=C sort | paste -sd ',')
    fi
    [ "$got" = "$replies" ] || fail "mq $words<TAB>: '$got', expected '$replies'"
done <<'CASES'
|check,creator,diskmgr,edit,editor,graph,help,helpview,list,run,runner,test
r|run,runner
-|--help,--version
--v|--version
help |check,edit,graph,list,run,test
--help |check,edit,graph,list,run,test
help run |
runner |
bogus |
check |animals,car,two words
check c|car
check .|.hidden
check folder|
check car |
check -- |animals,car,two words
check -- -|
check -|@options check
check car --disable too-|too-long,too-many-conclusions
check car --disable near-miss,unr|near-miss,unreachable
check car --disable=too-m|--disable=too-many-conclusions
run car -|@options run
run car --a|--answers
run car --f|--format
run car --format |json,text
run car --format j|json
run car --format = |json,text
run car --format = t|text
run car --format=j|--format=json
run car --answers a|animals.MQP,answers.txt
run --answers answers.txt |animals,car,two words
run --format json c|car
run --explain c|car
run car --explain |
test car --|@options test
graph --|@options graph
test car --c|--case,--coverage
test car --co|--coverage
test car --case |cold,cold\ start,warm
test car --case c|cold,cold\ start
test --case w|
CASES

[ $failed -eq 0 ] && echo ok
exit $failed

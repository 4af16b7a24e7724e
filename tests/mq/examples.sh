#!/usr/bin/env bash
# The example knowledge bases: each is exactly what the editor's SAVE writes
# from the keys of examples/make-examples.sh, and each consultation, run
# through a pipe with fixed answers, ends on the conclusions it should reach.
set -u
bin=$(cd "$1" && pwd)
source_dir=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

mkdir "$tmp/made" "$tmp/run"
bash "$source_dir/examples/make-examples.sh" "$bin/editor" "$tmp/made" || fail "make-examples.sh failed"
for example in car animals tennis leapyear; do
    cmp "$source_dir/examples/$example.MQP" "$tmp/made/$example.MQP" ||
        fail "examples/$example.MQP is not what the editor saves"
done
cp "$source_dir"/examples/*.MQP "$source_dir"/examples/*.MQT "$tmp/run/"
cd "$tmp/run" || exit 1

rule=$(printf '═%.0s' $(seq 80))
# The conclusions screen: the frame, one conclusion a row from row 6, the
# key prompt erased from row 25.
conclusions_screen() {
    printf 'Morvalinqua v1.12\n%s\n\n\n\n' "$rule"
    local row=6 conclusion
    for conclusion in "$@"; do
        printf '    %s\n' "$conclusion"
        row=$((row + 1))
    done
    while [ $row -le 23 ]; do printf '\n'; row=$((row + 1)); done
    printf '%s\n\n' "$rule"
}

# check NAME ANSWERS CONCLUSION...: the runner fed NAME, the answers (one a
# line, an empty line for each key) and a final key.
check() {
    local program=$1 name=$2 answers=$3
    shift 3
    printf '%s\n%s\n' "$name" "$answers" | $program > out.txt
    conclusions_screen "$@" > expected.txt
    cmp -s out.txt expected.txt || fail "$name with answers $(echo "$answers" | tr '\n' ,): $(diff out.txt expected.txt)"
}

check "$bin/runner" car "NO
" "Check the battery"
check "$bin/runner" car "yes
" "The starter motor works"
# The same through the menu's command line, as a script would run it.
check "$bin/mq runner" car "no
" "Check the battery"

# A dog, and a hen, answered in any case; an empty line is the key for each PAUSE.
dog="
Yes
no
no
NO
no
no
no
no
no

no
no
no
yes
no
no
no
no
YES

"
check "$bin/runner" animals "$dog" \
    "It has fur: a mammal" "It has no feathers" "It has no scales" "It has no shell" \
    "It has four legs or fewer" "It has no hooves" "It has no stripes" "It has no long neck" \
    "It is smaller than a person" "It cannot fly" "It lives on land" "It bears live young" \
    "It eats meat: a hunter" "It does not graze" "It is awake by day" "It lives alone" \
    "It is a wild animal" "It is kept as a pet"
hen="
no
yes
no
no
no
no
no
no
no

no
no
yes
no
no
no
yes
yes
no

"
check "$bin/runner" animals "$hen" \
    "It has no fur or hair" "It has feathers: a bird" "It has no scales" "It has no shell" \
    "It has four legs or fewer" "It has no hooves" "It has no stripes" "It has no long neck" \
    "It is smaller than a person" "It cannot fly" "It lives on land" "It lays eggs" \
    "It eats no meat" "It does not graze" "It is awake by day" "It lives in a herd or flock" \
    "It is a farm animal" "It is not a pet"

# The examples' cases pass, each case on a line of its own; the worked
# examples' cases take every branch and record every conclusion, and their
# graphs are what mq graph draws now.
for example in car:2 animals:4 tennis:8 leapyear:13; do
    name=${example%:*}
    timeout 10 "$bin/mq" test "$name" > test.txt 2>&1
    status=$?
    [ $status -eq 0 ] && [ "$(tail -n 1 test.txt)" = "${example#*:} passed, 0 failed" ] ||
        fail "mq test $name: status $status: $(cat test.txt)"
    # ...and catch every change of the program that an answer could show.
    timeout 60 "$bin/mq" test "$name" --mutate > test.txt 2>&1
    status=$?
    [ $status -eq 0 ] && ! grep -q survived test.txt ||
        fail "mq test $name --mutate: status $status: $(cat test.txt)"
done
for example in tennis leapyear; do
    timeout 10 "$bin/mq" test $example --coverage > test.txt 2>&1
    ! grep -q uncovered test.txt || fail "mq test $example --coverage: $(cat test.txt)"
    timeout 10 "$bin/mq" graph $example > graph.dot 2>&1
    cmp -s graph.dot "$source_dir/examples/$example.dot" ||
        fail "examples/$example.dot is not what mq graph draws: $(diff graph.dot "$source_dir/examples/$example.dot")"
done

# The README's batch example, as written, from the project root: the
# built mq of this build in place of build/bin/mq.
readme_command=$(grep -m1 "mq runner" "$source_dir/README.md" | sed 's/^ *//; s/ *#.*//')
[ -n "$readme_command" ] || fail "README.md shows no batch example"
command=$(echo "$readme_command" | sed -E "s|(\.\./)*build/bin/|$bin/|g")
(cd "$source_dir" && bash -c "$command") > readme.txt 2>&1
conclusions_screen "Check the battery" > expected.txt
cmp -s readme.txt expected.txt || fail "README: $readme_command: $(diff readme.txt expected.txt)"

[ $failed -eq 0 ] && echo ok
exit $failed

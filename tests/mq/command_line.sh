#!/usr/bin/env bash
# mq's command line: `mq NAME` becomes that program (same process, same
# standard input, its exit status), found from mq's own file whatever PATH
# says; any other argument is an error named on standard error.
set -u
mq_built=$1
source_dir=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# An installed layout around a copy of mq, with scripts for the programs.
prefix=$tmp/prefix
mkdir -p "$prefix/bin" "$prefix/libexec/morvalinqua" "$prefix/share/morvalinqua" \
    "$tmp/work" "$tmp/decoys" "$tmp/elsewhere"
cp "$mq_built" "$prefix/bin/mq"
echo "installed help" > "$prefix/share/morvalinqua/mq.hlp"
for name in creator editor runner helpview diskmgr; do
    cat > "$prefix/libexec/morvalinqua/$name" <<SCRIPT
#!/bin/sh
{ echo "\$0 \$# \$\$"; pwd; cat; } > "$tmp/report"
exit 7
SCRIPT
    printf '#!/bin/sh\necho decoy > "%s/report"\n' "$tmp" > "$tmp/decoys/$name"
    chmod +x "$prefix/libexec/morvalinqua/$name" "$tmp/decoys/$name"
done
ln -s "$prefix/bin/mq" "$tmp/elsewhere/mq"
export PATH="$tmp/decoys:$PATH"
cd "$tmp/work"

# Started by each way of naming mq, the program takes mq's place.
for mq in "$prefix/bin/mq" "$tmp/elsewhere/mq"; do
    rm -f "$tmp/report"
    echo "an answer" | "$mq" runner &
    pid=$!
    wait $pid
    status=$?
    [ "$status" -eq 7 ] || fail "$mq runner: status $status, expected the program's 7"
    want="$prefix/libexec/morvalinqua/runner 0 $pid
$tmp/work
an answer"
    [ "$(cat "$tmp/report" 2>/dev/null)" = "$want" ] ||
        fail "$mq runner reported '$(cat "$tmp/report" 2>/dev/null)', expected '$want'"
done

# The help viewer runs beside the installed help file unless here has one.
for here in without with; do
    [ $here = with ] && echo "our own help" > mq.hlp
    want=$prefix/share/morvalinqua
    [ $here = with ] && want=$tmp/work
    "$prefix/bin/mq" helpview < /dev/null
    got=$(sed -n 2p "$tmp/report")
    [ "$(cd "$got" && pwd -P)" = "$(cd "$want" && pwd -P)" ] ||
        fail "helpview $here a help file here ran in $got, expected $want"
done

# Anything else: the reason and a pointer to the help on standard error,
# status 2, nothing started.
while IFS='|' read -r arguments reason; do
    rm -f "$tmp/report"
    # shellcheck disable=SC2086
    timeout 10 "$prefix/bin/mq" ${arguments:-""} > "$tmp/out" 2> "$tmp/err" < /dev/null
    status=$?
    want="$reason
Try 'mq --help' for more information."
    [ "$status" -eq 2 ] || fail "mq '$arguments': status $status, expected 2"
    [ "$(cat "$tmp/err")" = "$want" ] || fail "mq '$arguments': stderr '$(cat "$tmp/err")'"
    [ ! -s "$tmp/out" ] || fail "mq '$arguments' wrote to standard output"
    [ ! -e "$tmp/report" ] || fail "mq '$arguments' started a program"
done <<'CASES'
bogus|mq: unknown command 'bogus'
|mq: unknown command ''
RUNNER|mq: unknown command 'RUNNER'
mq|mq: unknown command 'mq'
runner extra|mq: extra operand 'extra'
runner --help|mq: extra operand '--help'
--bogus|mq: unrecognized option '--bogus'
-- --help|mq: unknown command '--help'
-- bogus|mq: unknown command 'bogus'
-h|mq: invalid option -- 'h'
--version 2|mq: extra operand '2'
CASES

# Every subcommand's help: the same text from `mq NAME --help` (wherever
# --help stands before "--"), `mq help NAME` and `mq --help NAME`, on
# standard output with status 0, its usage first; and mq --help lists them all.
mq=$prefix/bin/mq
marker=$tmp/editor-started
printf '#!/bin/sh\ntouch "%s"\n' "$marker" > "$tmp/editor.sh"
chmod +x "$tmp/editor.sh"
export VISUAL=$tmp/editor.sh
timeout 10 "$mq" --help > "$tmp/general" 2> "$tmp/err" < /dev/null ||
    fail "mq --help: status $?"
for command in check list edit run test graph; do
    for way in "$command --help" "$command car --help" "help $command" "--help $command"; do
        # shellcheck disable=SC2086
        timeout 10 "$mq" $way > "$tmp/out" 2> "$tmp/err" < /dev/null
        status=$?
        [ "$status" -eq 0 ] && [ ! -s "$tmp/err" ] ||
            fail "mq $way: status $status, err '$(cat "$tmp/err")'"
        [ "$(head -1 "$tmp/out")" = "$(head -1 "$tmp/out" | grep "^Usage: mq $command PROGRAM")" ] &&
            [ -s "$tmp/out" ] || fail "mq $way: first line '$(head -1 "$tmp/out")'"
        [ "$way" = "$command --help" ] && cp "$tmp/out" "$tmp/$command.help"
        cmp -s "$tmp/out" "$tmp/$command.help" || fail "mq $way differs from mq $command --help"
    done
    grep -q "^  $command PROGRAM  *[a-z]" "$tmp/general" || fail "mq --help does not list $command"
    # Every option the help lists is one the parser takes: given with a value
    # where the help shows one, the complaint is about the missing file only.
    grep -o '^  --[a-z]*\( [^ ]*\)\?' "$tmp/$command.help" | grep -v -- '--help' |
        while read -r option value; do
            [ -n "$value" ] && value=${value%%|*}
            # shellcheck disable=SC2086
            timeout 10 "$mq" $command "$option" $value -- no-such-program > "$tmp/out" 2> "$tmp/err" \
                < /dev/null
            ! grep -q "option\|operand" "$tmp/err" ||
                fail "mq $command $option $value: $(cat "$tmp/err")"
        done
done
[ ! -e "$marker" ] || fail "a --help started the editor"
# Every help ends with where bugs go; `mq help --help` is mq's own help.
for help in "$tmp/general" "$tmp"/*.help; do
    [ "$(tail -2 "$help" | head -1)" = "Report bugs to: maintainers@morvalinqua.invalid" ] ||
        fail "$(basename "$help") does not end with the bug-report line: $(tail -2 "$help")"
done
timeout 10 "$mq" help --help > "$tmp/out" 2> "$tmp/err" < /dev/null ||
    fail "mq help --help: status $?, err '$(cat "$tmp/err")'"
cmp -s "$tmp/out" "$tmp/general" || fail "mq help --help is not mq --help"
# "--" alone ends mq's options: the menu, which ends with its input.
timeout 10 "$mq" -- > "$tmp/out" 2> "$tmp/err" < /dev/null &&
    grep -q 'Please select function you require' "$tmp/out" ||
    fail "mq --: status $?, err '$(cat "$tmp/err")'"
grep -q '^  help \[COMMAND\]' "$tmp/general" && grep -q '^  --version' "$tmp/general" ||
    fail "mq --help does not list help and --version: $(cat "$tmp/general")"
grep -qx 'Usage: mq run PROGRAM \[--answers FILE\] \[--format text|json\] \[--explain\] \[--trace\]' \
    "$tmp/run.help" || fail "mq run --help: $(head -1 "$tmp/run.help")"
grep -qx 'Usage: mq test PROGRAM \[--coverage\] \[--format text|tap|junit\] \[--case CASE\] \[--trace\] | --generate' \
    "$tmp/test.help" && grep -qx '   or: mq test PROGRAM --record CASE' "$tmp/test.help" ||
    fail "mq test --help: $(head -1 "$tmp/test.help")"

# mq(1)'s OPTIONS section names every option that a command's help lists,
# under that command's own heading when it has options of its own.
manual=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$source_dir/man/mq.1" 2>/dev/null |
    sed -n '/^OPTIONS/,/^[A-Z]/p')
for command in check list edit run test graph; do
    options=$(grep -o '^  --[a-z-]*' "$tmp/$command.help" | grep -v -- '--help$')
    [ -z "$options" ] && continue
    section=$(sed -n "/^   mq $command\$/,/^   [^ ]/p" <<< "$manual")
    for option in $options; do
        grep -q -- "^       $option\b" <<< "$section" ||
            fail "mq(1) OPTIONS does not document mq $command $option"
    done
done
grep -q -- '^       --help' <<< "$manual" && grep -q -- '^       --  ' <<< "$manual" ||
    fail "mq(1) OPTIONS does not document --help and --"

# --version in the GNU form, its copyright line the licence's own.
timeout 10 "$mq" --version > "$tmp/out" 2> "$tmp/err" < /dev/null
status=$?
[ "$status" -eq 0 ] && [ ! -s "$tmp/err" ] || fail "mq --version: status $status"
[ "$(head -1 "$tmp/out")" = "mq (Morvalinqua) 1.12" ] || fail "mq --version: $(head -1 "$tmp/out")"
[ "$(sed -n 2p "$tmp/out")" = "$(grep -m1 '^Copyright' "$source_dir/LICENSE")" ] ||
    fail "mq --version's copyright '$(sed -n 2p "$tmp/out")' is not LICENSE's"
grep -q '^License MIT' "$tmp/out" && grep -q 'NO WARRANTY' "$tmp/out" ||
    fail "mq --version names no licence: $(cat "$tmp/out")"

# Wrong arguments to a subcommand: the reason prefixed with the command, a
# pointer to its help, status 2, nothing on standard output.
while IFS='|' read -r arguments reason; do
    # shellcheck disable=SC2086
    timeout 10 "$mq" $arguments > "$tmp/out" 2> "$tmp/err" < /dev/null
    status=$?
    command=${arguments%% *}
    hint="Try 'mq $command --help' for more information."
    [ "$command" = help ] && hint="Try 'mq --help' for more information."
    [ "$status" -eq 2 ] && [ "$(cat "$tmp/err")" = "$reason
$hint" ] && [ ! -s "$tmp/out" ] ||
        fail "mq $arguments: status $status, stderr '$(cat "$tmp/err")', expected '$reason'"
done <<'CASES'
run|mq: missing program name
check|mq: missing program name
edit --|mq: missing program name
list a b|mq: extra operand 'b'
graph a -- b|mq: extra operand 'b'
run car --bogus|mq: unrecognized option '--bogus'
check car --bogus=1|mq: unrecognized option '--bogus=1'
test car -x|mq: invalid option -- 'x'
test car --coverage --generate|mq: options '--coverage' and '--generate' exclude each other
test car --generate --trace|mq: options '--trace' and '--generate' exclude each other
test car --format xml|mq: invalid argument 'xml' for '--format'
test car --mutate --coverage|mq: options '--coverage' and '--mutate' exclude each other
test car --mutate --generate|mq: options '--mutate' and '--generate' exclude each other
test car --mutate --format tap|mq: '--mutate' writes text or json, not 'tap'
test car --format json|mq: '--format json' needs '--mutate'
run car --format xml|mq: invalid argument 'xml' for '--format'
run car --format=|mq: invalid argument '' for '--format'
run car --answers|mq: option '--answers' requires an argument
run car --explain=yes|mq: option '--explain' doesn't allow an argument
check car --help=1|mq: option '--help' doesn't allow an argument
help me|mq: no such command 'me'
help run run|mq: extra operand 'run'
CASES
[ ! -e "$marker" ] || fail "a wrong command line started the editor"

# "--" ends the options: a program really named --help is checked, listed
# and run, and a lone "-" is a name too.
printf '%s\r\n' ASK "Well?" IF yes "no" "yes" CONCLUSIONS > "$tmp/work/--help.MQP"
cd "$tmp/work" || exit 1
for arguments in "check -- --help" "list -- --help" "run -- --help --answers /dev/null"; do
    # shellcheck disable=SC2086
    timeout 10 "$mq" $arguments > "$tmp/out" 2> "$tmp/err" < /dev/null
    status=$?
    grep -q Usage "$tmp/out" && fail "mq $arguments showed the help"
    case $arguments in
        check*) [ "$status" -eq 0 ] || fail "mq $arguments: status $status, $(cat "$tmp/out" "$tmp/err")" ;;
        list*) [ "$status" -eq 0 ] && grep -q 'Well?' "$tmp/out" || fail "mq $arguments: status $status" ;;
        run*) [ "$status" -eq 2 ] && grep -q 'answers' "$tmp/err" ||
            fail "mq $arguments: status $status, $(cat "$tmp/err")" ;;
    esac
done
echo yes | timeout 10 "$mq" run -- --help > "$tmp/out" 2> "$tmp/err"
[ "$?" -eq 0 ] && [ "$(cat "$tmp/out")" = yes ] || fail "mq run -- --help: $(cat "$tmp/out" "$tmp/err")"
timeout 10 "$mq" check - > "$tmp/out" 2> "$tmp/err" < /dev/null
[ "$?" -eq 2 ] && grep -q -- '-.MQP' "$tmp/err" || fail "mq check -: $(cat "$tmp/err")"

# Help that cannot be written is an error, never a silent success.
for arguments in --help "run --help" --version; do
    # shellcheck disable=SC2086
    timeout 10 "$mq" $arguments > /dev/full 2> "$tmp/err" < /dev/null
    status=$?
    [ "$status" -eq 2 ] && grep -q 'cannot write' "$tmp/err" ||
        fail "mq $arguments > /dev/full: status $status, err '$(cat "$tmp/err")'"
done

[ $failed -eq 0 ] && echo ok
exit $failed

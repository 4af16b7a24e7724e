#!/usr/bin/env bash
# The manual pages render with every groff warning enabled, and through man
# with its own warnings, without a single complaint; mq(1) documents every
# subcommand and option; the help file's "Writing a program" topic points at
# mq edit within the lines the help viewer shows for it.
set -u
man_dir=$1
help_file=$2
failed=0
for page in "$man_dir/mq.1" "$man_dir/mq-program.5"; do
    complaints=$(groff -ww -z -man -Tutf8 "$page" 2>&1)
    if [ -n "$complaints" ]; then
        echo "FAIL: groff -ww $page:" >&2
        echo "$complaints" >&2
        failed=1
    fi
    complaints=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    if [ -n "$complaints" ]; then
        echo "FAIL: man --warnings $page:" >&2
        echo "$complaints" >&2
        failed=1
    fi
done

manual=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$man_dir/mq.1" 2>/dev/null)
for word in "mq check PROGRAM [--format text|json]" "REPORTING BUGS" "mq list PROGRAM" "mq edit PROGRAM" "mq run PROGRAM" \
    --answers --format --explain --trace "mq test PROGRAM" --coverage --generate "mq graph PROGRAM" "mq help" --help --version VISUAL EDITOR TMPDIR; do
    grep -qF -- "$word" <<< "$manual" || {
        echo "FAIL: mq(1) does not document $word" >&2
        failed=1
    }
done

# The example of mq test shows the shipped car.MQT as it is.
shown=$(sed -n '/^ *\$ cat car\.MQT$/,/^ *\$ mq test car$/p' <<< "$manual" | sed '1d;$d;s/^       //')
[ "$shown" = "$(cat "$man_dir/../examples/car.MQT")" ] || {
    echo "FAIL: mq(1)'s cat car.MQT is not examples/car.MQT:" >&2
    diff <(echo "$shown") "$man_dir/../examples/car.MQT" >&2
    failed=1
}

# Lines 20 to 38 are the topic. Every line up to its end fits a help slot
# and a screen row (76 characters from column 5), so that no line moves.
long=$(awk 'NR <= 38 && length($0) > 76 { print NR }' "$help_file")
[ -z "$long" ] || {
    echo "FAIL: $help_file: lines longer than a screen row: $long" >&2
    failed=1
}
sed -n 20p "$help_file" | grep -qx 'WRITING A PROGRAM' &&
    sed -n 21,38p "$help_file" | grep -q 'mq edit NAME' || {
    echo "FAIL: $help_file: the Writing a program topic does not point at mq edit" >&2
    failed=1
}

[ $failed -eq 0 ] && echo ok
exit $failed

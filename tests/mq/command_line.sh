#!/usr/bin/env bash
# mq's command line: `mq NAME` becomes that program (same process, same
# standard input, its exit status), found from mq's own file whatever PATH
# says; any other argument is a usage error.
set -u
mq_built=$1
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

# Anything else: the usage line on standard error, status 2, nothing started.
for arguments in "bogus" "runner extra" "mq" "" "RUNNER" "-h"; do
    rm -f "$tmp/report"
    # shellcheck disable=SC2086
    "$prefix/bin/mq" ${arguments:-""} > "$tmp/out" 2> "$tmp/err" < /dev/null
    status=$?
    [ "$status" -eq 2 ] || fail "mq '$arguments': status $status, expected 2"
    [ "$(cat "$tmp/err")" = "usage: mq [creator | editor | runner | helpview | diskmgr]" ] ||
        fail "mq '$arguments': stderr '$(cat "$tmp/err")'"
    [ ! -s "$tmp/out" ] || fail "mq '$arguments' wrote to standard output"
    [ ! -e "$tmp/report" ] || fail "mq '$arguments' started a program"
done

[ $failed -eq 0 ] && echo ok
exit $failed

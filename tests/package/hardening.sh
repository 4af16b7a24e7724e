#!/usr/bin/env bash
# hardening.sh BIN: every program of the suite in BIN passes hardening-check:
# position independent, stack protector, fortified functions, read-only
# relocations bound at start-up, always. A further check that a newer
# hardening-check makes (control-flow protection, branch protection, ...)
# is asked of our programs only where the system's own programs pass it: a
# check that /bin/ls fails too is one this system's compiler and C library
# do not give (Debian 12's start files carry no CET mark, so nothing linked
# there has control-flow protection), and it is named, not counted.
# Skipped (77) where hardening-check (devscripts) is not installed.
set -u
bin=$1
reference=${HARDENING_REFERENCE:-/bin/ls}
command -v hardening-check >/dev/null || { echo "hardening-check not installed: skipped"; exit 77; }

# The names of the checks that a report says no to, one a line.
failed_checks() { sed -n 's/^ \([^:]*\): no\b.*/\1/p'; }
required=("Position Independent Executable" "Stack protected" "Fortify Source functions"
          "Read-only relocations" "Immediate binding")

reference_failures=$(hardening-check --verbose "$reference" 2>&1 | failed_checks)
failed=0
excused=()
for program in mq creator diskmgr editor helpview runner; do
    report=$(hardening-check --verbose "$bin/$program" 2>&1)
    status=$?
    failures=$(failed_checks <<< "$report")
    if [ "$status" -ne 0 ] && [ -z "$failures" ]; then
        echo "FAIL: $program: hardening-check failed with no check named:" >&2
        echo "$report" >&2
        failed=1
        continue
    fi
    while IFS= read -r check; do
        [ -n "$check" ] || continue
        is_required=0
        for name in "${required[@]}"; do [ "$check" = "$name" ] && is_required=1; done
        if [ $is_required -eq 0 ] && grep -qxF "$check" <<< "$reference_failures"; then
            excused+=("$check")
            continue
        fi
        echo "FAIL: $program: $check" >&2
        echo "$report" >&2
        failed=1
    done <<< "$failures"
done
if [ ${#excused[@]} -ne 0 ]; then
    printf '%s\n' "${excused[@]}" | sort -u | while IFS= read -r check; do
        echo "not asked: $check, which $reference fails too"
    done
fi
[ $failed -eq 0 ] && echo ok
exit $failed

#!/usr/bin/env bash
# hardening.sh BIN: every program of the suite in BIN passes hardening-check:
# position independent, stack protector, fortified functions, read-only
# relocations bound at start-up. Control-flow protection is not asked for:
# the C library's start files on Debian 12 carry no CET mark, so no program
# linked here can have one (not even /usr/bin/ls). Skipped (77) where
# hardening-check (devscripts) is not installed.
set -u
bin=$1
command -v hardening-check >/dev/null || { echo "hardening-check not installed: skipped"; exit 77; }
failed=0
for program in mq creator diskmgr editor helpview runner; do
    if ! report=$(hardening-check --nocfprotection --verbose "$bin/$program" 2>&1); then
        echo "FAIL: $program:" >&2
        echo "$report" >&2
        failed=1
    fi
done
[ $failed -eq 0 ] && echo ok
exit $failed

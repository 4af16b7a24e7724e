#!/usr/bin/env bash
# The manual pages render with every groff warning enabled, and through man
# with its own warnings, without a single complaint.
set -u
man_dir=$1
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
[ $failed -eq 0 ] && echo ok
exit $failed

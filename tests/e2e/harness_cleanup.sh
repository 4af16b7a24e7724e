#!/usr/bin/env bash
# A test killed on its time limit, as CTest kills it (SIGKILL: no trap
# runs), leaves nothing running: neither its tmux server nor the program in
# it, after a restart too.
set -u
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The test to be killed: a program that would run for long, in the window
# of a restarted server; it says what runs, then waits.
# shellcheck disable=SC2016
bash -c '. "$1/harness.sh"
    e2e_start "sleep 601"
    e2e_restart "sleep 602"
    echo "$(e2e_tmux display-message -p "#{pid}") $(e2e_pid) $E2E_TMP" > "$2/running"
    exec sleep 600' killed "$here" "$scratch" &
script=$!
for _ in $(seq 1 400); do
    [ -s "$scratch/running" ] && break
    sleep 0.05
done
[ -s "$scratch/running" ] || { kill -KILL "$script"; fail "the test never started its program"; }
read -r server program folder < "$scratch/running"
kill -0 "$server" && kill -0 "$program" || fail "the server or the program is not running"

kill -KILL "$script"
# Whatever this test finds still running, it ends on its way out.
trap 'kill -KILL "$server" "$program" 2>/dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 1 200); do
    ! kill -0 "$server" 2>/dev/null && ! kill -0 "$program" 2>/dev/null && [ ! -e "$folder" ] && break
    sleep 0.05
done
! kill -0 "$server" 2>/dev/null || fail "the tmux server $server still runs"
! kill -0 "$program" 2>/dev/null || fail "the program $program still runs"
[ ! -e "$folder" ] || fail "the test's scratch folder $folder is still there"
echo ok

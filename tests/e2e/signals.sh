#!/usr/bin/env bash
# Every program in a real terminal, faced with signals and a terminal that
# changes under it: SIGTERM, SIGHUP, SIGQUIT, SIGINT and Ctrl-C typed as a
# key, while it waits for a key and while it waits for a line, end it with
# the terminal's modes as they were and the signal's status;
# SIGTSTP gives the terminal back while stopped and SIGCONT repaints the whole
# screen with the keys working again; a resize repaints; closing the terminal
# leaves no process behind; and the end of input on a pipe or on /dev/null
# ends the program within a second.
. "$(dirname "$0")/harness.sh"

programs=(editor runner creator helpview mq diskmgr)
E2E_HOST="$E2E_TMP/host.pl"

# Each program's working folder: a program for the runner that waits for a
# key, then shows a line and waits again, and the help file.
prepare_folder() {
    mkdir -p "$1"
    printf '%s\r\n' PAUSE PRINT "after the pause" PAUSE > "$1/P.MQP"
    cp "$MQ_SOURCE/helpview/mq.hlp" "$1/mq.hlp"
}

# ---- What each program shows while it waits -------------------------------
# <program>_key brings a freshly started program to a wait for a key, and
# <program>_line to a wait for a line (only where it has a line prompt).
# <program>_probe presses keys at the key wait and waits for what they show.

editor_key() { e2e_wait_for "CMND>" && e2e_type help && e2e_keys Enter && e2e_wait_for "comes complete"; }
editor_line() { e2e_wait_for "CMND>"; }
editor_probe() { e2e_keys Space && e2e_wait_for "basic keywords"; }

runner_line() { e2e_wait_for "Please enter the name of the program to run"; }
runner_key() { runner_line && e2e_type P && e2e_keys Enter && e2e_wait_for "Please press a key"; }
runner_probe() { e2e_keys Space && e2e_wait_for "after the pause"; }

creator_line() { e2e_wait_for "Please enter the programs filename"; }
creator_key() {
    creator_line && e2e_type name && e2e_keys Enter && e2e_wait_for "Please enter the programs title" &&
        e2e_type title && e2e_keys Enter && e2e_wait_for "Are you sure that this setup is OK"
}
creator_probe() { e2e_keys Down && e2e_wait_for "╠════>No"; }

helpview_key() { e2e_wait_for "Return to the Main Menu"; }
helpview_probe() { e2e_keys Enter && e2e_wait_for "Press any key"; }

mq_key() { e2e_wait_for "Please select function you require"; }
mq_probe() { e2e_keys Enter && e2e_wait_for "Program filename"; }

diskmgr_key() { e2e_wait_for "Please select function you require"; }
diskmgr_line() { diskmgr_key && e2e_keys Down Enter && e2e_wait_for "Please enter the filename to copy"; }
diskmgr_probe() { e2e_keys Enter && e2e_wait_for "Please enter the drive name"; }

has() { declare -F "$1" >/dev/null; }

# ---- One session per case ----------------------------------------------------
# An interactive shell puts the terminal's modes back itself when a job is
# killed or stopped, which would hide a program that does not. So each case
# runs the program under a small host that only gives it the terminal, waits
# for it and records `stty -a` before and after; it leaves the modes alone.
cat > "$E2E_TMP/host.pl" <<'PERL'
use strict;
use POSIX qw(setpgid tcsetpgrp WUNTRACED WIFSTOPPED);
my ($folder, @command) = @ARGV;
select(undef, undef, undef, 0.01) until -e "$folder/go";
system("stty -a > $folder/stty.before");
$SIG{TTOU} = 'IGNORE';
my $pid = fork();
if ($pid == 0) {
    setpgid(0, 0);
    tcsetpgrp(0, $$);
    $SIG{TTOU} = 'DEFAULT';
    exec(@command) or POSIX::_exit(127);
}
setpgid($pid, $pid);
tcsetpgrp(0, $pid);
open(my $out, '>', "$folder/pid.new") or die;
print $out "$pid\n";
close($out);
rename("$folder/pid.new", "$folder/pid");
my $status = 0;
while (1) {
    my $got = waitpid($pid, WUNTRACED);
    $status = $?;
    last if $got != $pid || !WIFSTOPPED($?);
}
system("stty -a > $folder/stty.after");
# The status as a shell gives it: 128 + the signal that ended the program.
open(my $end, '>', "$folder/status") or die;
print $end (($status & 127) ? 128 + ($status & 127) : $status >> 8), "\n";
close($end);
sleep(600);
PERL

# Every session gets a tmux server of its own: a new server on the socket of
# one that is just ending could meet the old one. A program still running is
# ended with its process group before its window closes, since a hang-up is a
# case of its own (check_terminal_closed).
session_count=0
end_server() {
    local pid i
    pid=$(cat "$E2E_TMP/pid" 2>/dev/null)
    if [ -n "$pid" ] && ! process_gone "$pid"; then
        kill -TERM -- "-$pid" 2>/dev/null
        for i in $(seq 1 40); do
            process_gone "$pid" && break
            sleep 0.05
        done
    fi
    e2e_tmux kill-server >/dev/null 2>&1 || true
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$E2E_SOCKET"
}

# Starts the program in a fresh 80x25 window under the host, with the
# environment assignments given after its name. No core file is left by
# SIGQUIT.
fresh_session() {
    end_server
    session_count=$((session_count + 1))
    E2E_SOCKET="$E2E_SOCKET_BASE-$session_count"
    rm -f "$E2E_TMP"/stty.* "$E2E_TMP/pid" "$E2E_TMP/go" "$E2E_TMP/status"
    e2e_tmux new-session -d -s "$E2E_SESSION" -x 80 -y 25 -c "$E2E_TMP" \
        "env TERM=xterm-256color ${*:2} sh -c 'ulimit -c 0; exec perl $E2E_HOST $E2E_TMP $MQ_BIN/$1'"
    e2e_tmux set-option -g status off >/dev/null
    e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25 >/dev/null 2>&1 || true
    touch "$E2E_TMP/go"
    e2e_poll '[ -s "$E2E_TMP/pid" ]' || e2e_fail "$1 did not start"
}

# `stty -a` of the window's terminal, read from outside it.
pane_modes() { stty -a -F "$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_tty}')"; }

# True once the process is gone (a zombie that nobody reaps counts as gone).
process_gone() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) || return 0
    [ -z "$state" ] || [ "${state:0:1}" = Z ]
}

expect_gone() {
    local pid=$1 what=$2
    e2e_poll 'process_gone "$pid"' && return 0
    e2e_fail "$what: process $pid is still there: $(ps -o stat=,wchan=,cmd= -p "$pid")"
}

# The status the host recorded once the program had ended.
expect_status() {
    local want=$1 what=$2
    e2e_poll '[ -s "$E2E_TMP/status" ]'
    [ "$(cat "$E2E_TMP/status" 2>/dev/null)" = "$want" ] ||
        e2e_fail "$what: status $(cat "$E2E_TMP/status" 2>/dev/null), expected $want"
}

# Ctrl-C typed as a key ends the program as SIGINT does: status 130.
check_exit_signals() {
    local program=$1 wait signal status
    for wait in key line; do
        has "${program}_$wait" || continue
        for signal in TERM HUP QUIT INT Ctrl-C; do
            fresh_session "$program"
            "${program}_$wait" || { e2e_fail "$program: no wait for a $wait"; continue; }
            if [ "$signal" = Ctrl-C ]; then
                e2e_keys C-c
            else
                kill -"$signal" "$(e2e_pid)"
            fi
            e2e_wait_exit 5 || e2e_fail "$program: $signal while waiting for a $wait"
            e2e_expect_terminal_restored
            case $signal in
                TERM) status=143 ;;
                HUP) status=129 ;;
                QUIT) status=131 ;;
                *) status=130 ;;
            esac
            expect_status "$status" "$program: $signal while waiting for a $wait"
        done
    done
}

# A program mq started ends at Ctrl-C and the menu comes back, still
# taking keys; Ctrl-C at the menu then ends mq itself.
check_ctrl_c_under_mq() {
    fresh_session mq
    mq_key && mq_probe || return
    e2e_keys C-c
    e2e_wait_for "Please select function you require" || return
    e2e_alive || e2e_fail "mq ended with the program it had started"
    e2e_keys Enter && e2e_wait_for "Program filename" || return
    e2e_keys Escape C-c
    e2e_wait_for "Please select function you require" || return
    e2e_keys C-c
    e2e_wait_exit 5 || e2e_fail "mq: Ctrl-C at the menu"
    e2e_expect_terminal_restored
    expect_status 130 "mq: Ctrl-C at the menu"
}

# The paged listing takes Ctrl-C as its own: the listing ends, the key wait
# after it and the menu come back, and Ctrl-C there ends the program.
check_ctrl_c_in_listing() {
    local i before
    mkdir -p "$E2E_TMP/many"
    for i in $(seq 100 160); do : > "$E2E_TMP/many/f$i"; done
    fresh_session diskmgr
    diskmgr_key && diskmgr_probe || return
    e2e_type many && e2e_keys Enter
    e2e_wait_for "Press any key to continue" || return
    e2e_waits_for_input || return
    before=$(e2e_screen)
    e2e_keys C-c
    # Nothing more is listed, and the listing's own wait takes the next key.
    e2e_waits_for_input || return
    e2e_alive || e2e_fail "diskmgr: Ctrl-C in the listing ended the program"
    [ "$(e2e_screen)" = "$before" ] || e2e_fail "diskmgr: the listing went on after Ctrl-C"
    e2e_keys Space && e2e_wait_for "Please select function you require" || return
    e2e_keys C-c
    e2e_wait_exit 5 || e2e_fail "diskmgr: Ctrl-C at the menu after a listing"
    e2e_expect_terminal_restored
    expect_status 130 "diskmgr: Ctrl-C at the menu after a listing"
}

# Waits until the whole screen is the one given, else fails with message.
expect_screen() {
    local want=$1 message=$2
    e2e_poll '[ "$(e2e_screen)" = "$want" ]' || e2e_fail "$message"
}

check_stop_and_continue() {
    local program=$1 before pid
    fresh_session "$program"
    "${program}_key" || return
    before=$(e2e_screen)
    pid=$(e2e_pid)
    kill -TSTP "$pid"
    e2e_poll '[ "$(ps -o stat= -p "$pid" | cut -c1)" = T ]' || e2e_fail "$program: did not stop on SIGTSTP"
    pane_modes > "$E2E_TMP/stty.stopped"
    diff -q "$E2E_TMP/stty.before" "$E2E_TMP/stty.stopped" >/dev/null 2>&1 ||
        e2e_fail "$program: terminal not restored while stopped"
    # Typed while stopped, this echoes on the cooked terminal: the repaint
    # must cover it.
    e2e_tmux send-keys -t "$E2E_SESSION" -l "stopped"
    e2e_wait_for "stopped" || return
    kill -CONT "$pid"
    expect_screen "$before" "$program: screen after SIGCONT differs from before SIGTSTP"
    "${program}_probe" || e2e_fail "$program: keys after SIGCONT"
}

check_resize() {
    local program=$1 before
    fresh_session "$program"
    "${program}_key" || return
    before=$(e2e_screen)
    e2e_tmux resize-window -t "$E2E_SESSION" -x 40 -y 10
    e2e_poll 'e2e_screen | grep -qF "Present: 40x10" && e2e_screen | head -1 | grep -q "^Morvalinqua v1.12"' ||
        e2e_fail "$program: no notice under the title in a small window"
    e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
    expect_screen "$before" "$program: screen not repainted whole after a resize"
    "${program}_probe" || e2e_fail "$program: keys after a resize"
}

# mq is closed with one of its programs running: neither may stay. The leak
# check that a sanitizer build runs at exit stops the process with ptrace,
# and the SIGCONT that the kernel sends with the hang-up cancels that stop,
# so the check would wait for ever: it is off here (every other test has it).
check_terminal_closed() {
    local program=$1 pid child=""
    fresh_session "$program" "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    "${program}_key" || return
    pid=$(e2e_pid)
    if [ "$program" = mq ]; then
        mq_probe
        child=$(pgrep -P "$pid")
        [ -n "$child" ] || e2e_fail "mq: no program running beside it"
    fi
    e2e_tmux kill-session -t "$E2E_SESSION"
    expect_gone "$pid" "$program after the terminal closed"
    [ -z "$child" ] || expect_gone "$child" "mq's program after the terminal closed"
}

# From a pipe or a file a byte 3 is Ctrl-C, as typed keys are: at the first
# wait, and in the middle of a line.
check_ctrl_c_from_a_pipe() {
    local program=$1 input status
    for input in $'\003' $'ab\003cd\n'; do
        printf '%s' "$input" | (cd "$E2E_TMP" && timeout 5 "$MQ_BIN/$program" > /dev/null)
        status=$?
        [ "$status" -eq 130 ] || e2e_fail "$program: status $status for '$input' from a pipe"
        printf '%s' "$input" > "$E2E_TMP/keys"
        (cd "$E2E_TMP" && timeout 5 "$MQ_BIN/$program" < keys > /dev/null)
        status=$?
        [ "$status" -eq 130 ] || e2e_fail "$program: status $status for '$input' from a file"
    done
}

check_end_of_input() {
    local program=$1 input start status elapsed
    for input in "" "x" "P" $'name\ntitle' $'\x1b[B'; do
        for source in /dev/null pipe; do
            [ "$source" = /dev/null ] && [ -n "$input" ] && continue
            start=$(date +%s%N)
            if [ "$source" = pipe ]; then
                printf '%s' "$input" | (cd "$E2E_TMP" && timeout 5 "$MQ_BIN/$program" > /dev/null)
            else
                (cd "$E2E_TMP" && timeout 5 "$MQ_BIN/$program" < /dev/null > /dev/null)
            fi
            status=$?
            elapsed=$((($(date +%s%N) - start) / 1000000))
            [ "$status" -ne 124 ] || e2e_fail "$program did not end at the end of input ($source, '$input')"
            [ "$elapsed" -lt 1000 ] || e2e_fail "$program took ${elapsed} ms to end ($source, '$input')"
        done
    done
}

# Each program's cases run beside the others', each with a tmux server and a
# folder of its own.
started=()
pids=()
for program in "${programs[@]}"; do
    [ -x "$MQ_BIN/$program" ] || { echo "skipped: $program is not built"; continue; }
    (
        E2E_SOCKET_BASE="mq-e2e-$BASHPID-$program"
        E2E_TMP="$E2E_TMP/$program"
        trap end_server EXIT
        prepare_folder "$E2E_TMP"
        check_exit_signals "$program"
        check_stop_and_continue "$program"
        check_resize "$program"
        check_terminal_closed "$program"
        check_end_of_input "$program"
        check_ctrl_c_from_a_pipe "$program"
        [ "$program" != mq ] || check_ctrl_c_under_mq
        [ "$program" != diskmgr ] || check_ctrl_c_in_listing
        exit "$E2E_FAILED"
    ) > "$E2E_TMP/$program.log" 2>&1 &
    started+=("$program")
    pids+=($!)
done
for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || E2E_FAILED=1
    sed "s/^/${started[$i]}: /" "$E2E_TMP/${started[$i]}.log"
done
e2e_finish

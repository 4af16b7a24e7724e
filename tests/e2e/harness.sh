# End-to-end helpers: run a built program in a real terminal emulator (tmux,
# 80x25) and look at what the terminal shows. Source this file from a test
# script; each script gets its own tmux server, so tests can run side by side.
#
#   e2e_start [program] [directory]  start the program in an 80x25 window
#   e2e_restart [program] [dir]      end this window and start the next program
#   e2e_keys ...                     tmux send-keys arguments (key names)
#   e2e_type TEXT                    type TEXT literally
#   e2e_wait_for TEXT [seconds]      wait until the screen shows TEXT
#   e2e_wait_for_line TEXT [seconds] wait until a whole row is TEXT (trailing spaces ignored)
#   (each wait for the screen, or for the end, fails at once when it can no
#   longer succeed: the program has ended, or it waits for input and the
#   screen has stayed the same for E2E_SETTLED polls, about a second)
#   e2e_screen                       the screen as plain text
#   e2e_screen_colours               the screen with its escape sequences
#   e2e_expect_row N TEXT [seconds]  row N (1-based) becomes exactly TEXT, trailing spaces
#                                    ignored, within the deadline (E2E_DEADLINE, 10 s)
#   e2e_expect_row_stays N TEXT      row N becomes TEXT and still shows it once the
#                                    program has gone back to waiting for input
#   e2e_waits_for_input [seconds]    wait until the program has acted on all it was sent
#   e2e_alive                        true while the program runs
#   e2e_wait_exit [seconds]          wait until the program has ended
#   e2e_poll CONDITION [seconds]     wait until a shell condition holds
#   e2e_editor_start                 the editor from CMND> to its prompt for line 1
#   e2e_pid                          the program's process id
#   e2e_stty                         `stty -a` of the window's terminal, from the shell left in it
set -u

# How long a screen check waits for its text: long enough for a loaded
# machine running the sanitizer build, and only ever spent on a failure.
E2E_DEADLINE=${E2E_DEADLINE:-10}
# Polls, 0.05 s apart, in which a program that waits for input leaves the
# screen unchanged before a wait for the screen gives up: long enough for
# tmux to hand on keys it was just given, or a resize.
E2E_SETTLED=${E2E_SETTLED:-20}
E2E_SOCKET="mq-e2e-$$-${RANDOM}"
E2E_SESSION="t"
E2E_FAILED=0
E2E_TMP=$(mktemp -d)
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# tmux runs its windows' commands with the user's shell, which for a user
# such as nobody is one that refuses every command: the window gets the bash
# that runs the test, which hands the window to the command's last program
# (exec), so that the hang-up at the end reaches it.
e2e_tmux() { SHELL=$BASH tmux -L "$E2E_SOCKET" -f /dev/null "$@"; }

e2e_cleanup() {
    e2e_tmux kill-server >/dev/null 2>&1 || true
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$E2E_SOCKET"
    rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

# A test killed on its time limit runs no trap, and a tmux server is no
# child of the script: it would stay, with the program in it. A watcher
# outside the script's process tree (its parent gone at once, so that a
# kill of the tree misses it) waits for the script to end, however it ends,
# then ends every tmux server the script started and removes its files.
(
    setsid bash -c '
        script=$1 folder=$2 base=$3 scratch=$4
        while kill -0 "$script" 2>/dev/null; do sleep 0.2; done
        for socket in "$folder/$base" "$folder/$base"-*; do
            [ -S "$socket" ] || continue
            tmux -S "$socket" kill-server 2>/dev/null
            rm -f "$socket"
        done
        rm -rf "$scratch"' e2e-watcher "$$" "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)" "$E2E_SOCKET" \
        "$E2E_TMP" < /dev/null > /dev/null 2>&1 &
)

e2e_fail() {
    echo "FAIL: $*" >&2
    # What the program was doing: running, stopped, waiting, or gone.
    if [ -s "$E2E_TMP/pid" ]; then
        echo "--- process $(cat "$E2E_TMP/pid"): $(ps -o stat=,wchan:20=,cmd= -p "$(cat "$E2E_TMP/pid")" || echo gone)" >&2
    fi
    echo "--- screen ---" >&2
    e2e_screen >&2 || true
    E2E_FAILED=1
}

# Starts a shell in an 80x25 window and runs the program in its foreground,
# as a user would: it owns the terminal, so raw mode and job control apply.
# The shell stays to record `stty -a` after the program ends.
e2e_start() {
    local program=$1 directory=${2:-$E2E_TMP}
    e2e_tmux new-session -d -s "$E2E_SESSION" -x 80 -y 25 -c "$directory" \
        "exec env PS1='$ ' TERM=xterm-256color bash --norc --noprofile"
    # Without its window nothing can be seen: no wait is worth waiting.
    if ! e2e_tmux has-session -t "$E2E_SESSION" 2>/dev/null; then
        e2e_fail "tmux did not start a window for $program"
        exit 1
    fi
    e2e_tmux set-option -g status off >/dev/null
    e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25 >/dev/null 2>&1 || true
    # The command line the shell echoes is always the same short one, so
    # that it never wraps, never holds a text that a test waits for, and
    # leaves the program's first line on the same row whatever the paths are.
    printf '%s; stty -a > %q\n' "$program" "$E2E_TMP/stty.after" > "$E2E_TMP/command"
    e2e_tmux send-keys -t "$E2E_SESSION" \
        "e2e-run() { . $(printf %q "$E2E_TMP/command"); }; stty -a > $E2E_TMP/stty.before; clear" Enter
    local shell_pid
    e2e_poll '[ -s "$E2E_TMP/stty.before" ]' || e2e_fail "the shell never recorded its terminal modes"
    shell_pid=$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_pid}')
    e2e_tmux send-keys -t "$E2E_SESSION" "e2e-run" Enter
    # A program that ends at once (a refused terminal, say) may be gone
    # before it is seen; the modes the shell records after it show it ran.
    e2e_poll 'pgrep -P "$shell_pid" > "$E2E_TMP/pid" 2>/dev/null || [ -s "$E2E_TMP/stty.after" ]' ||
        e2e_fail "$program never started"
    # Keys that arrive before the program sets its terminal modes are thrown
    # away when it does: wait until the terminal is out of line mode (the
    # shell left it in line mode to run the program) or the program has
    # ended, and a moment at most for a program that keeps line mode.
    local tty i
    tty=$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_tty}')
    for i in $(seq 1 40); do
        stty -a -F "$tty" 2>/dev/null | grep -q -- '-icanon' && break
        [ -s "$E2E_TMP/stty.after" ] && break
        sleep 0.05
    done
}

# Starts the next program under a tmux server of its own, so that it never
# meets the one just being shut down.
e2e_restart() {
    e2e_tmux kill-server >/dev/null 2>&1
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$E2E_SOCKET"
    E2E_SOCKET="$E2E_SOCKET-next"
    rm -f "$E2E_TMP"/stty.* "$E2E_TMP/pid"
    e2e_start "$@"
}

# e2e_poll CONDITION [seconds]: true as soon as the shell condition holds,
# false when the deadline passes first. A script's own deadline is never
# taken as shorter than E2E_DEADLINE: only a failure ever waits it out.
e2e_poll() {
    local condition=$1 seconds=${2:-$E2E_DEADLINE} i
    [ "$seconds" -ge "$E2E_DEADLINE" ] || seconds=$E2E_DEADLINE
    for i in $(seq 1 $((seconds * 20))); do
        eval "$condition" && return 0
        sleep 0.05
    done
    return 1
}

# At the editor's CMND> prompt: PROG and START, up to the prompt for line 1.
e2e_editor_start() {
    e2e_type PROG
    e2e_keys Enter
    e2e_wait_for "Type START to start programming"
    e2e_type START
    e2e_keys Enter
    e2e_wait_for "Command for line 1>"
}

e2e_pid() { cat "$E2E_TMP/pid"; }
e2e_keys() { e2e_tmux send-keys -t "$E2E_SESSION" "$@"; }
e2e_type() { e2e_tmux send-keys -t "$E2E_SESSION" -l -- "$1"; }
e2e_screen() { e2e_tmux capture-pane -p -t "$E2E_SESSION"; }
e2e_screen_colours() { e2e_tmux capture-pane -p -e -t "$E2E_SESSION"; }

# True once the screen can change no more: the program has ended, the shell
# has run the rest of its line (the modes recorded after it) and tmux has
# taken every byte written.
e2e_over() {
    [ -s "$E2E_TMP/stty.after" ] && ! e2e_alive && [ "$(e2e_tty_queue out)" = 0 ]
}

# e2e_poll_screen CONDITION [seconds]: e2e_poll for a condition on what the
# screen shows, which gives up at once when the screen can no longer come to
# hold: the program is over (e2e_over), or it waits for input (e2e_idle) and
# the screen has stayed the same for E2E_SETTLED polls in a row. Returns 0
# when the condition holds, 1 when the deadline passed, 2 when it gave up;
# E2E_GAVE_UP then says why.
e2e_poll_screen() {
    local condition=$1 seconds=${2:-$E2E_DEADLINE} i screen last="" settled=0
    [ "$seconds" -ge "$E2E_DEADLINE" ] || seconds=$E2E_DEADLINE
    E2E_GAVE_UP=""
    for i in $(seq 1 $((seconds * 20))); do
        eval "$condition" && return 0
        if ! e2e_tmux has-session -t "$E2E_SESSION" 2>/dev/null; then
            E2E_GAVE_UP="tmux has ended"
            return 2
        fi
        if e2e_over; then
            eval "$condition" && return 0
            E2E_GAVE_UP="the program has ended"
            return 2
        fi
        if e2e_idle; then
            screen=$(e2e_screen)
            if [ "$settled" -gt 0 ] && [ "$screen" = "$last" ]; then
                settled=$((settled + 1))
            else
                settled=1
                last=$screen
            fi
            if [ "$settled" -ge "$E2E_SETTLED" ]; then
                eval "$condition" && return 0
                E2E_GAVE_UP="the program waits for input and the screen stays as it is"
                return 2
            fi
        else
            settled=0
        fi
        sleep 0.05
    done
    return 1
}

# The reason a wait gave up, for its failure message.
e2e_why() { [ -z "${E2E_GAVE_UP:-}" ] || printf ' (gave up at once: %s)' "$E2E_GAVE_UP"; }

e2e_wait_for() {
    local text=$1 seconds=${2:-$E2E_DEADLINE}
    e2e_poll_screen 'e2e_screen | grep -qF -- "$text"' "$seconds" && return 0
    e2e_fail "screen never showed: $text$(e2e_why)"
    return 1
}

# A whole row, trailing spaces ignored (the terminal keeps none): a prompt
# such as "> " is a row of its own, never a piece of some other row.
e2e_wait_for_line() {
    local text=${1%"${1##*[![:space:]]}"} seconds=${2:-$E2E_DEADLINE}
    e2e_poll_screen 'e2e_screen | sed "s/[[:space:]]*\$//" | grep -qxF -- "$text"' "$seconds" && return 0
    e2e_fail "no row showed exactly: $text$(e2e_why)"
    return 1
}

e2e_row() { e2e_screen | sed -n "${1}p" | sed 's/[[:space:]]*$//'; }

# Polls the row until it shows the text: the program may still be drawing.
e2e_expect_row() {
    local row=$1 want=$2 seconds=${3:-$E2E_DEADLINE} got
    e2e_poll_screen 'got=$(e2e_row "$row"); [ "$got" = "$want" ]' "$seconds" && return 0
    e2e_fail "row $row is '$got', expected '$want'$(e2e_why)"
    return 1
}

# A message that must stay until a key: it appears, and once the program
# has gone back to waiting for input (with its output all on the screen)
# it is still there. Only a fault ever makes the look come too early.
e2e_expect_row_stays() {
    local row=$1 want=$2 got
    e2e_expect_row "$row" "$want" || return 1
    e2e_waits_for_input || return 1
    got=$(e2e_row "$row")
    [ "$got" = "$want" ] || e2e_fail "row $row changed to '$got' with no key; expected '$want' to stay"
}

# Bytes waiting in the window's terminal: "in" typed but not yet read by the
# program, "out" written by it but not yet taken by tmux.
e2e_tty_queue() {
    perl -e 'use Fcntl; sysopen(my $t, $ARGV[0], O_RDONLY | O_NOCTTY | O_NONBLOCK) or exit 1;
        my $n = pack("L", 0); ioctl($t, $ARGV[1] eq "in" ? 0x541B : 0x5411, $n) or exit 1;
        print unpack("L", $n)' "$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_tty}')" "$1"
}

# True while the program in the window (the one mq has started, if any)
# sleeps in a wait for input with no time limit, every typed byte read and
# every byte it wrote shown: it has done all it will do until the next key.
e2e_idle() {
    local pid child call
    pid=$(e2e_pid)
    while child=$(pgrep -P "$pid" | head -1) && [ -n "$child" ]; do pid=$child; done
    read -r -a call < "/proc/$pid/syscall" 2>/dev/null || return 1
    case "$(uname -m):${call[0]}" in
        # poll(2) with a timeout of -1, or a read(2) of standard input
        x86_64:7) [ "${call[3]}" = 0xffffffff ] || [ "${call[3]}" = 0xffffffffffffffff ] || return 1 ;;
        x86_64:0) [ "${call[1]}" = 0x0 ] || return 1 ;;
        x86_64:*) return 1 ;;
        *) grep -qE 'poll|select|read' "/proc/$pid/wchan" || return 1 ;;
    esac
    [ "$(e2e_tty_queue in)" = 0 ] && [ "$(e2e_tty_queue out)" = 0 ]
}

e2e_waits_for_input() {
    e2e_poll e2e_idle "${1:-$E2E_DEADLINE}" && return 0
    e2e_fail "the program never went back to waiting for input"
    return 1
}

e2e_alive() { kill -0 "$(e2e_pid)" 2>/dev/null; }

# The end, which a program that waits for input with nothing left to draw
# never comes to by itself: that fails at once.
e2e_wait_exit() {
    local seconds=${1:-$E2E_DEADLINE}
    e2e_poll_screen '! e2e_alive' "$seconds" && return 0
    if [ -n "$E2E_GAVE_UP" ]; then
        e2e_fail "program still running$(e2e_why)"
    else
        e2e_fail "program still running after ${seconds}s"
    fi
    return 1
}

# Waits for the shell to record the modes after the program, then compares
# them with the modes before it. Only for a program that ended by itself: the
# interactive shell puts the modes back after a job killed by a signal or
# stopped, so signals are checked under a host of their own (signals.sh).
e2e_expect_terminal_restored() {
    e2e_poll '[ -s "$E2E_TMP/stty.after" ]'
    if ! diff -q "$E2E_TMP/stty.before" "$E2E_TMP/stty.after" >/dev/null 2>&1; then
        e2e_fail "terminal modes differ after the program: $(diff "$E2E_TMP/stty.before" "$E2E_TMP/stty.after" 2>&1 | head -5)"
    fi
}

e2e_finish() {
    if [ "$E2E_FAILED" -ne 0 ]; then
        exit 1
    fi
    echo "ok"
    exit 0
}

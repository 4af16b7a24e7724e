// The real terminal layer, run in a child process: with standard descriptors
// closed, with a terminal that cannot move the cursor, and at its end in a
// pseudo-terminal whose bytes are replayed into the model terminal.
#include "toolkit/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "terminal_model.h"
#include "toolkit/backend.h"
#include "toolkit/console.h"
#include "toolkit/key_codes.h"
#include "toolkit/screen.h"

namespace mq {
namespace {

// Set by the programs below, read in the child after terminal_main.
bool program_ran = false;
bool descriptors_on_null = false;

// Whether fd is open on /dev/null, and not on a file the program opened
// itself, such as its wake-up pipe.
bool on_dev_null(int fd) {
    struct stat null_status {};
    struct stat fd_status {};
    return stat("/dev/null", &null_status) == 0 && fstat(fd, &fd_status) == 0 &&
           S_ISCHR(fd_status.st_mode) && fd_status.st_rdev == null_status.st_rdev;
}

// Reads until the input ends, as every program does.
void read_to_the_end() {
    program_ran = true;
    descriptors_on_null = true;
    for (int fd = 0; fd <= 2; ++fd)
        descriptors_on_null = descriptors_on_null && on_dev_null(fd);
    char line[40];
    while (read_line(line, sizeof line)) {
    }
}

// Reads lines_to_read lines; status 10 only when each of them was read.
int lines_to_read = 1;
void read_some_lines() {
    char line[40];
    for (int i = 0; i < lines_to_read; ++i) {
        if (!read_line(line, sizeof line)) return;
    }
    program_ran = true;
}

void draw_frame_and_end() {
    program_ran = true;
    draw_title_frame();
    write_at(1, 5, "last screen");
}

// Whether the terminal on standard input echoes and reads lines, as the
// modes a user's shell gives a program do.
bool input_modes_cooked() {
    struct termios modes {};
    return tcgetattr(STDIN_FILENO, &modes) == 0 && (modes.c_lflag & ECHO) != 0 &&
           (modes.c_lflag & ICANON) != 0;
}

// As a program the menu starts may leave the terminal: raw and silent, as
// after "stty raw -echo" or when it was killed while raw. The program runs
// only when the terminal was raw again once it was taken back.
void hand_over_to_a_program_that_leaves_raw_mode() {
    console_hand_over();
    struct termios modes {};
    tcgetattr(STDIN_FILENO, &modes);
    cfmakeraw(&modes);
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    console_take_back();
    struct termios taken_back {};
    program_ran =
        tcgetattr(STDIN_FILENO, &taken_back) == 0 && (taken_back.c_lflag & (ECHO | ICANON)) == 0;
}

// Set in the test before the child starts: the child then adds 40 to its
// status when the modes it ended with were cooked.
bool report_cooked_modes = false;

// The exit status the child reports: terminal_main's status, plus 10 when
// the program ran and 20 when descriptors 0 to 2 were all on /dev/null in it.
int child_status(void (*program)()) {
    const int status = terminal_main(program);
    return status + (program_ran ? 10 : 0) + (descriptors_on_null ? 20 : 0) +
           (report_cooked_modes && input_modes_cooked() ? 40 : 0);
}

// Everything that can still be read from fd, up to its end.
std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

// Waits for the child for at most five seconds; kills it if it hangs.
int wait_for(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        }
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1000;  // hung
}

// Closed standard input or error is opened on /dev/null and the program
// runs; with standard output closed, or open only for reading, it has no
// screen: it never runs, says why on standard error (when that is open) and
// ends with status 1.
TEST(Terminal, ClosedStandardDescriptors) {
    struct closed_case {
        const char* name;
        std::vector<int> closed;
        bool output_read_only;
        int status;
        const char* error;
    };
    const std::string no_output = std::string(program_invocation_short_name) +
                                  ": cannot write to standard output: Bad file descriptor\n";
    const closed_case cases[] = {
        {"standard input", {0}, false, 0 + 10 + 20, ""},
        {"standard error", {2}, false, 0 + 10 + 20, ""},
        {"standard output", {1}, false, 1, no_output.c_str()},
        {"standard output read-only", {}, true, 1, no_output.c_str()},
        {"standard input and output", {0, 1}, false, 1, no_output.c_str()},
        {"standard output and error", {1, 2}, false, 1, ""},
        {"all three", {0, 1, 2}, false, 1, ""},
    };
    for (const closed_case& c : cases) {
        SCOPED_TRACE(c.name);
        int error_pipe[2];
        ASSERT_EQ(pipe(error_pipe), 0);
        program_ran = false;
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(error_pipe[0]);
            const int null_fd = open("/dev/null", O_RDWR);
            dup2(null_fd, 0);  // never the test's own terminal
            dup2(null_fd, 1);
            // Standard error is looked at only where the program ends at once.
            dup2(c.status == 1 ? error_pipe[1] : null_fd, 2);
            close(null_fd);
            close(error_pipe[1]);
            if (c.output_read_only) {
                const int read_only = open("/dev/null", O_RDONLY);
                dup2(read_only, 1);
                close(read_only);
            }
            for (const int fd : c.closed)
                close(fd);
            _exit(child_status(read_to_the_end));
        }
        close(error_pipe[1]);
        const std::string error = read_all(error_pipe[0]);
        close(error_pipe[0]);
        // Input ends at once, the program ends, and it saw 0 to 2 on /dev/null.
        EXPECT_EQ(wait_for(pid), c.status);
        EXPECT_EQ(error, c.error);
    }
}

// The terminal's modes once the child in the pseudo-terminal has gone, and
// whether they are the cooked ones the terminal started with.
struct termios modes_at_end {};
bool modes_at_end_cooked = false;

// Runs program in a pseudo-terminal of the given size with TERM set (or
// unset when term is null); returns the child's status and what it wrote.
// in_child, when given, runs in the child before the program starts; watch,
// when given, is called before each wait for output, with what came so far.
int run_in_pty(void (*program)(), int columns, int rows, const char* term, std::string& output,
               void (*in_child)() = nullptr, void (*watch)(int, const std::string&) = nullptr) {
    struct winsize size {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return -2000;
    if (pid == 0) {
        if (term == nullptr) {
            unsetenv("TERM");
        } else {
            setenv("TERM", term, 1);
        }
        if (in_child != nullptr) in_child();
        _exit(child_status(program));
    }
    output.clear();
    for (;;) {
        if (watch != nullptr) watch(master, output);
        struct pollfd p {
            master, POLLIN, 0
        };
        if (poll(&p, 1, 5000) <= 0) break;
        char buffer[4096];
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) break;  // the child has gone: the pty hangs up
        output.append(buffer, static_cast<std::size_t>(got));
    }
    const int status = wait_for(pid);
    modes_at_end_cooked = tcgetattr(master, &modes_at_end) == 0 &&
                          (modes_at_end.c_lflag & (ECHO | ICANON | ISIG)) == (ECHO | ICANON | ISIG);
    close(master);
    return status;
}

TEST(Terminal, ADumbTerminalEndsAtOnceWithOneLineOnStandardError) {
    struct term_case {
        const char* term;
        int status;
    };
    const term_case cases[] = {
        {"dumb", 1},        // status 1, and the program never ran
        {nullptr, 0 + 10},  // unset: taken as a capable terminal
        {"vt-unknown", 0 + 10},
        {"xterm-256color", 0 + 10},
    };
    for (const term_case& c : cases) {
        SCOPED_TRACE(c.term == nullptr ? "unset" : c.term);
        std::string output;
        program_ran = false;
        EXPECT_EQ(run_in_pty(draw_frame_and_end, 80, 25, c.term, output), c.status);
        if (c.status == 1) {
            EXPECT_EQ(
                output.substr(0, output.find_first_of("\r\n")),
                "Morvalinqua v1.12: TERM=dumb cannot move the cursor; use a terminal that can");
            EXPECT_EQ(output.find('\n'), output.size() - 1) << "one line: " << output;
            EXPECT_LE(output.find_first_of("\r\n"), 80u) << "one row of 80 columns";
            EXPECT_EQ(output.find('\x1b'), std::string::npos) << "no escape sequences";
        } else {
            test::terminal_model model(80, 25);
            model.feed(output);
            EXPECT_EQ(model.row_text(5), "last screen");
        }
    }
}

// Batch mode does not care what TERM says: the final screen comes out as text.
TEST(Terminal, ADumbTerminalNameLeavesBatchModeAlone) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("TERM", "dumb", 1);
        const int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        dup2(out[1], 1);
        close(out[0]);
        _exit(child_status(draw_frame_and_end));
    }
    close(out[1]);
    const std::string output = read_all(out[0]);
    close(out[0]);
    EXPECT_EQ(wait_for(pid), 10);
    EXPECT_NE(output.find("Morvalinqua v1.12\n"), std::string::npos) << output;
    EXPECT_NE(output.find("\nlast screen\n"), std::string::npos) << output;
}

// A program that reads lines lines from a pipe holding input, its screen
// going to /dev/null: how it ended, and what it left in the pipe.
struct piped_run {
    int status = 0;
    std::string rest;
};
piped_run read_lines_from_pipe(const std::string& input, int lines) {
    piped_run run;
    int in[2];
    if (pipe(in) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return run;
    }
    EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(in[1]);
    lines_to_read = lines;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        close(in[0]);
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 1);
        close(null_fd);
        _exit(child_status(read_some_lines));
    }
    EXPECT_GE(pid, 0);
    run.status = pid > 0 ? wait_for(pid) : -1;
    run.rest = read_all(in[0]);
    close(in[0]);
    return run;
}

// From a pipe that the next program reads on, a program takes the lines it
// asks for and not a byte more: a CR is the end of its line at once, and the
// LF of a CR LF is taken only when the program asks for another line, where
// it is dropped. Whatever the program has not asked for answers the next
// program's first question.
TEST(Terminal, FromAPipeLinesAreTakenWithNothingMore) {
    struct pipe_case {
        const char* input;
        int lines;
        const char* rest;
    };
    const pipe_case cases[] = {
        {"one\r\ntwo\r\nthree\r\n", 2, "\nthree\r\n"},  // CR LF is one Enter
        {"one\ntwo\n", 1, "two\n"},
        {"one\rtwo\r", 1, "two\r"},
        {"ab\rcdef\n", 1, "cdef\n"},
        {"one\r\n\ntwo\n", 2, "two\n"},  // the LF after a CR LF is an empty line
    };
    for (const pipe_case& c : cases) {
        SCOPED_TRACE(c.input);
        const piped_run run = read_lines_from_pipe(c.input, c.lines);
        EXPECT_EQ(run.status, 10);
        EXPECT_EQ(run.rest, c.rest);
    }
}

// The modes a program the menu started leaves behind are its own: the end
// puts back the ones the user started with.
TEST(Terminal, TheEndPutsBackTheUsersModesWhateverAProgramStartedLeft) {
    report_cooked_modes = true;
    std::string output;
    const int status =
        run_in_pty(hand_over_to_a_program_that_leaves_raw_mode, 80, 25, "xterm-256color", output);
    report_cooked_modes = false;
    EXPECT_EQ(status, 0 + 10 + 40);
}

// Stops the program (SIGSTOP, no stop of its own) once it shows its screen,
// lets it go on, and once it has drawn its screen again answers its line.
void stop_the_program_while_raw(int master, const std::string& output) {
    static int stage = 0;
    if (output.empty()) stage = 0;
    const pid_t program = tcgetpgrp(master);  // the terminal's foreground process
    if (stage == 0 && !output.empty() && program > 0) {
        int status = 0;
        kill(program, SIGSTOP);
        waitpid(program, &status, WUNTRACED);
        kill(program, SIGCONT);
        stage = 1;
    }
    // Going on, the program takes the terminal back and draws the screen
    // whole: the second screen begun means raw mode is on again, so no
    // input typed from now on is discarded with the switch.
    std::size_t screens = 0;
    for (std::size_t at = output.find("\x1b[2J"); at != std::string::npos;
         at = output.find("\x1b[2J", at + 1))
        ++screens;
    if (stage == 1 && screens >= 2) {
        [[maybe_unused]] const ssize_t ignored = write(master, "\r", 1);
        stage = 2;
    }
}

// Stopped while raw by a signal it cannot catch, the program goes on with
// the modes it had saved at its start: the raw ones it finds then are its
// own, and the end puts back the user's.
TEST(Terminal, AStopWhileRawKeepsTheUsersModes) {
    report_cooked_modes = true;
    lines_to_read = 1;
    std::string output;
    const int status = run_in_pty(read_some_lines, 80, 25, "xterm-256color", output, nullptr,
                                  stop_the_program_while_raw);
    report_cooked_modes = false;
    EXPECT_EQ(status, 0 + 10 + 40);
}

// Standard input of the child in the tests below, or -1.
int child_input = -1;
void take_child_input() {
    dup2(child_input, STDIN_FILENO);
    close(child_input);
}

// Waits, five seconds at most, until the program in the terminal whose
// master side is master sleeps, waiting for something, or has ended: the
// sign that it has done all it can do without help.
void wait_until_the_program_waits(int master) {
    for (int i = 0; i < 5000; ++i) {
        const pid_t program = tcgetpgrp(master);  // the terminal's foreground process
        if (program <= 0) return;
        std::ifstream status("/proc/" + std::to_string(program) + "/stat");
        std::string line;
        std::getline(status, line);
        const std::size_t name_end = line.rfind(')');
        if (name_end == std::string::npos || name_end + 2 >= line.size()) return;  // gone
        const char state = line[name_end + 2];
        if (state != 'R') return;
        usleep(1000);
    }
}

// The bytes still unread in the program's input pipe while the notice
// showed, -1 before it did.
int unread_at_the_notice = -1;

void grow_the_window_at_the_notice(int master, const std::string& output) {
    static bool grown = false;
    if (output.empty()) grown = false;
    if (grown || output.find("Window too small.") == std::string::npos) return;
    wait_until_the_program_waits(master);
    if (ioctl(child_input, FIONREAD, &unread_at_the_notice) != 0) unread_at_the_notice = -2;
    struct winsize size {};
    size.ws_col = 80;
    size.ws_row = 25;
    grown = ioctl(master, TIOCSWINSZ, &size) == 0;
}

// With the window too small, a program whose input is a pipe waits at the
// notice with its input unread, and goes on once the window has grown: none
// of the bytes is dropped, and the next reader gets those it did not take.
TEST(Terminal, PipedInputWaitsWhileTheWindowIsTooSmall) {
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    const std::string input = "one\ntwo\n";
    ASSERT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(in[1]);
    child_input = in[0];  // the child's standard input; this end stays open here too
    unread_at_the_notice = -1;
    lines_to_read = 1;
    std::string output;
    const int status = run_in_pty(read_some_lines, 40, 10, "xterm-256color", output,
                                  take_child_input, grow_the_window_at_the_notice);
    EXPECT_EQ(unread_at_the_notice, static_cast<int>(input.size()))
        << "the program read while the notice showed";
    EXPECT_EQ(status, 10) << "the line was read once the window had grown";
    EXPECT_NE(output.find("Window too small."), std::string::npos);
    EXPECT_EQ(output.find('\a'), std::string::npos) << "no byte was dropped with the bell";
    const std::string rest = read_all(in[0]);
    close(in[0]);
    EXPECT_EQ(rest, "two\n");
}

// The child fills its terminal, set non-blocking, until a write is refused,
// and tells the test through this pipe how many bytes that took.
int fill_report[2] = {-1, -1};
void fill_a_non_blocking_terminal() {
    const int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, STDIN_FILENO);  // no raw mode: the output alone is the terminal
    close(null_fd);
    fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
    long filled = 0;
    const std::string spaces(4096, ' ');
    // The kernel moves what was written on to the reading side a little
    // later, which makes room again: the terminal is full once a pause
    // leaves no room at all.
    for (int round = 0; round < 100; ++round) {
        long this_round = 0;
        for (ssize_t written; (written = write(STDOUT_FILENO, spaces.data(), spaces.size())) > 0;)
            this_round += written;
        filled += this_round;
        if (round > 0 && this_round == 0) break;
        usleep(20000);
    }
    [[maybe_unused]] const ssize_t ignored = write(fill_report[1], &filled, sizeof filled);
}

long bytes_filled = -1;
void drain_once_the_terminal_is_full(int master, const std::string& output) {
    if (!output.empty() || bytes_filled >= 0) return;
    if (read(fill_report[0], &bytes_filled, sizeof bytes_filled) != sizeof bytes_filled) {
        bytes_filled = 0;
    }
    // The program meets the full terminal before the test reads: it then
    // waits for room.
    wait_until_the_program_waits(master);
}

// A terminal left non-blocking and full refuses a write for a while: the
// program waits for room and writes everything, its last screen and the
// restored cursor included, and ends without an error.
TEST(Terminal, ANonBlockingTerminalThatIsFullGetsEveryByteInTheEnd) {
    ASSERT_EQ(pipe(fill_report), 0);
    bytes_filled = -1;
    std::string output;
    const int status = run_in_pty(draw_frame_and_end, 80, 25, "xterm-256color", output,
                                  fill_a_non_blocking_terminal, drain_once_the_terminal_is_full);
    close(fill_report[0]);
    close(fill_report[1]);
    EXPECT_EQ(status, 10);
    ASSERT_GT(bytes_filled, 0);
    ASSERT_GE(output.size(), static_cast<std::size_t>(bytes_filled));
    EXPECT_EQ(output.find_first_not_of(' '), static_cast<std::size_t>(bytes_filled));
    test::terminal_model model(80, 25);
    model.feed(output.substr(static_cast<std::size_t>(bytes_filled)));
    EXPECT_EQ(model.error(), "");
    EXPECT_EQ(model.row_text(5), "last screen");
    EXPECT_TRUE(model.cursor_visible());
}

// The waits of a program, for Ctrl-C at each: ended by the key when the
// program ran (status 10), or ended by SIGINT.
void wait_for_a_key() {
    wait_for_key();
    program_ran = true;
}
void read_a_key() {
    read_key();
    program_ran = true;
}
void take_ctrl_c_as_a_key() {
    program_ran = wait_for_key_or_ctrl_c() == key_ctrl_c;
}

// Typed into the terminal once the program has shown its screen.
std::string typed_keys;
void type_once_shown(int master, const std::string& output) {
    static bool typed = false;
    if (output.empty()) typed = false;
    if (typed || output.empty()) return;
    typed = write(master, typed_keys.data(), typed_keys.size()) ==
            static_cast<ssize_t>(typed_keys.size());
}

void ignore_interrupts() {
    signal(SIGINT, SIG_IGN);
}

// Ctrl-C typed at any wait ends the program as SIGINT does, with the
// terminal's modes put back; a wait that takes Ctrl-C as its own gets the
// key, and a program that ignores SIGINT takes it as an ordinary key.
TEST(Terminal, CtrlCAtAWaitEndsTheProgramAsSigintDoes) {
    struct ctrl_c_case {
        const char* name;
        void (*program)();
        const char* keys;
        void (*in_child)();
        int status;
    };
    const ctrl_c_case cases[] = {
        {"a key wait", wait_for_a_key, "\x03", nullptr, -SIGINT},
        {"read_key", read_a_key, "\x03", nullptr, -SIGINT},
        {"a line, half typed", read_some_lines, "ab\x03", nullptr, -SIGINT},
        {"after an arrow key", read_some_lines, "\x1b[A\x03", nullptr, -SIGINT},
        {"a wait of its own", take_ctrl_c_as_a_key, "\x03", nullptr, 10},
        {"SIGINT ignored", read_some_lines,
         "ab\x03"
         "c\r",
         ignore_interrupts, 10},
    };
    lines_to_read = 1;
    for (const ctrl_c_case& c : cases) {
        SCOPED_TRACE(c.name);
        typed_keys = c.keys;
        program_ran = false;
        std::string output;
        EXPECT_EQ(
            run_in_pty(c.program, 80, 25, "xterm-256color", output, c.in_child, type_once_shown),
            c.status);
        EXPECT_TRUE(modes_at_end_cooked) << "the terminal was left raw";
        test::terminal_model model(80, 25);
        model.feed(output);
        EXPECT_TRUE(model.cursor_visible());
    }
}

void type_at_the_notice(int master, const std::string& output) {
    static bool typed = false;
    if (output.empty()) typed = false;
    if (typed || output.find("Window too small.") == std::string::npos) return;
    typed = write(master, "x\x03", 2) == 2;
}

// At the notice of a window too small for the screen, keys are dropped, but
// Ctrl-C still ends the program.
TEST(Terminal, CtrlCAtTheNoticeOfASmallWindowEndsTheProgram) {
    lines_to_read = 1;
    std::string output;
    EXPECT_EQ(
        run_in_pty(read_some_lines, 40, 10, "xterm-256color", output, nullptr, type_at_the_notice),
        -SIGINT);
    EXPECT_TRUE(modes_at_end_cooked) << "the terminal was left raw";
}

// From a pipe a byte 3 is Ctrl-C too, as typed keys are; what the program
// did not read stays in the pipe for whoever reads on.
TEST(Terminal, CtrlCFromAPipeEndsTheProgram) {
    const piped_run run = read_lines_from_pipe(
        "ab\x03"
        "cd\n",
        1);
    EXPECT_EQ(run.status, -SIGINT);
    EXPECT_EQ(run.rest, "cd\n");
}

TEST(Terminal, TheEndLeavesTheLastScreenWhereItWas) {
    struct end_case {
        int rows;
        int shell_row;
    };
    for (const end_case c : {end_case{25, 25}, end_case{30, 26}}) {
        SCOPED_TRACE(c.rows);
        std::string output;
        ASSERT_EQ(run_in_pty(draw_frame_and_end, 80, c.rows, "xterm-256color", output), 10);
        test::terminal_model model(80, c.rows);
        model.feed(output);
        EXPECT_EQ(model.error(), "");
        EXPECT_EQ(model.scrolls(), 0);
        EXPECT_EQ(model.row_text(1), "Morvalinqua v1.12");
        EXPECT_EQ(model.row_text(5), "last screen");
        std::string rule;
        for (int i = 0; i < 80; ++i)
            rule += "\u2550";
        EXPECT_EQ(model.row_text(24), rule);
        EXPECT_EQ(model.cursor_row(), c.shell_row);
        EXPECT_EQ(model.cursor_column(), 1);
    }
}

}  // namespace
}  // namespace mq

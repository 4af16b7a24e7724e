#include "toolkit/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "toolkit/backend.h"
#include "toolkit/cp437.h"
#include "toolkit/screen_text.h"

namespace mq {
namespace {

// ---- State shared with the signal handlers ---------------------------------
// Handlers only store a flag and write a byte to the self-pipe; the crash
// handler may also restore the terminal with async-signal-safe calls.

struct termios saved_termios;
volatile sig_atomic_t raw_mode_on = 0;
volatile sig_atomic_t pending_exit_signal = 0;
volatile sig_atomic_t pending_stop = 0;
volatile sig_atomic_t pending_continue = 0;
volatile sig_atomic_t pending_resize = 0;
int wake_pipe[2] = {-1, -1};
bool output_is_terminal = false;

constexpr char restore_sequence[] = "\x1b[0m\x1b[?25h";

void wake_main_loop() {
    const int saved_errno = errno;
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = write(wake_pipe[1], &byte, 1);
    errno = saved_errno;
}

void on_exit_signal(int signal_number) {
    pending_exit_signal = signal_number;
    wake_main_loop();
}
void on_stop_signal(int) {
    pending_stop = 1;
    wake_main_loop();
}
void on_continue_signal(int) {
    pending_continue = 1;
    wake_main_loop();
}
void on_resize_signal(int) {
    pending_resize = 1;
    wake_main_loop();
}

void leave_raw_mode() {
    if (raw_mode_on) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_termios);
        raw_mode_on = 0;
    }
}

void on_crash_signal(int) {
    if (raw_mode_on) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_termios);
    if (output_is_terminal) {
        [[maybe_unused]] const ssize_t ignored =
            write(STDOUT_FILENO, restore_sequence, sizeof restore_sequence - 1);
    }
    // SA_RESETHAND put the default action back: the fault happens again and ends the process.
}

bool enter_raw_mode() {
    struct termios raw;
    if (tcgetattr(STDIN_FILENO, &saved_termios) != 0) return false;
    raw = saved_termios;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cflag |= CS8;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) return false;
    raw_mode_on = 1;
    return true;
}

void write_all(const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t written = write(STDOUT_FILENO, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;  // a closed terminal or pipe: nothing more can be shown
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

void install(int signal_number, void (*handler)(int), int flags, bool unless_ignored) {
    struct sigaction action;
    if (unless_ignored) {
        sigaction(signal_number, nullptr, &action);
        if (action.sa_handler == SIG_IGN) return;
    }
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal_number, &action, nullptr);
}

void set_default(int signal_number) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

void unblock(int signal_number) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// ---- The terminal backend --------------------------------------------------

class terminal_backend final : public console_backend {
  public:
    void start();
    void finish();
    void release();
    void reclaim();

    bool line_mode() const override { return !input_is_terminal_; }
    int read_input(unsigned char* buffer, int size, int timeout_ms) override;
    void present(screen_grid& grid) override;
    void hand_over() override { release(); }
    void take_back() override { reclaim(); }

  private:
    void handle_signals();
    void query_size();
    void repaint_all();
    void emit(const char* text, std::size_t length);
    void emit(const char* text) { emit(text, std::strlen(text)); }
    void emit_number(int value);
    void emit_move(int column, int row);
    void emit_colours(const cell& c);
    void send();

    bool input_is_terminal_ = false;
    bool started_ = false;
    bool finished_ = false;
    int columns_ = screen_columns;
    int rows_ = screen_rows;
    screen_grid* grid_ = nullptr;
    // What the terminal shows now.
    cell shown_[screen_rows][screen_columns];
    int shown_fg_ = -1;
    int shown_bg_ = -1;
    int shown_cursor_column_ = 0;
    int shown_cursor_row_ = 0;
    char out_[65536];
    std::size_t out_length_ = 0;
};

terminal_backend terminal;

void terminal_backend::emit(const char* text, std::size_t length) {
    if (out_length_ + length > sizeof out_) send();
    std::memcpy(out_ + out_length_, text, length);
    out_length_ += length;
}

void terminal_backend::emit_number(int value) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    char text[12];
    for (int i = 0; i < count; ++i)
        text[i] = digits[count - 1 - i];
    emit(text, static_cast<std::size_t>(count));
}

void terminal_backend::emit_move(int column, int row) {
    emit("\x1b[");
    emit_number(row);
    emit(";");
    emit_number(column);
    emit("H");
}

// The PC colour n is ANSI colour {0,4,2,6,1,5,3,7}[n & 7]; 8 to 15 are the bright ones.
void terminal_backend::emit_colours(const cell& c) {
    static constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const bool blank = c.ch == ' ' || c.ch == 0 || c.ch == 0xFF;
    const bool fg_needed = !blank && c.fg != shown_fg_;
    const bool bg_needed = c.bg != shown_bg_;
    if (!fg_needed && !bg_needed) return;
    emit("\x1b[");
    if (fg_needed) {
        emit_number((c.fg < 8 ? 30 : 90) + ansi[c.fg & 7]);
        shown_fg_ = c.fg;
        if (bg_needed) emit(";");
    }
    if (bg_needed) {
        emit_number((c.bg < 8 ? 40 : 100) + ansi[c.bg & 7]);
        shown_bg_ = c.bg;
    }
    emit("m");
}

void terminal_backend::send() {
    write_all(out_, out_length_);
    out_length_ = 0;
}

void terminal_backend::query_size() {
    struct winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns_ = size.ws_col;
        rows_ = size.ws_row;
    } else {
        columns_ = screen_columns;
        rows_ = screen_rows;
    }
}

// Clears the terminal and paints the 80x25 area black; the next present
// then sends only the cells that are not black blanks. Outside that area the
// terminal keeps its own colours.
void terminal_backend::repaint_all() {
    emit("\x1b[0m\x1b[H\x1b[2J\x1b[40m");
    shown_fg_ = -1;
    shown_bg_ = 0;
    const int visible_rows = rows_ < screen_rows ? rows_ : screen_rows;
    const int visible_columns = columns_ < screen_columns ? columns_ : screen_columns;
    for (int row = 1; row <= visible_rows; ++row) {
        if (row > 1) emit_move(1, row);
        emit("\x1b[");
        emit_number(visible_columns);
        emit("X");  // erase characters: blanks in the current (black) background
    }
    for (auto& row : shown_) {
        for (cell& c : row)
            c = cell{' ', 7, 0};
    }
    shown_cursor_column_ = 0;
    shown_cursor_row_ = 0;
}

void terminal_backend::present(screen_grid& grid) {
    grid_ = &grid;
    if (!output_is_terminal) {
        grid.pending_bells = 0;
        return;
    }
    const int visible_rows = rows_ < screen_rows ? rows_ : screen_rows;
    const int visible_columns = columns_ < screen_columns ? columns_ : screen_columns;
    const std::size_t start = out_length_;
    emit("\x1b[?25l");
    const std::size_t after_hide = out_length_;
    int at_column = 0;  // where the terminal's cursor is after our last glyph, 0 when unknown
    int at_row = 0;
    for (int row = 1; row <= visible_rows; ++row) {
        for (int column = 1; column <= visible_columns; ++column) {
            const cell& want = grid.at(column, row);
            cell& have = shown_[row - 1][column - 1];
            const bool blank = want.ch == ' ' || want.ch == 0 || want.ch == 0xFF;
            const bool same =
                have.ch == want.ch && have.bg == want.bg && (have.fg == want.fg || blank);
            if (same) continue;
            if (at_row != row || at_column != column) {
                if (at_row == row) {
                    emit("\x1b[");
                    emit_number(column);
                    emit("G");
                } else {
                    emit_move(column, row);
                }
            }
            emit_colours(want);
            char glyph[4];
            emit(glyph, cp437_to_utf8(want.ch, glyph));
            have = want;
            at_row = row;
            // After the last column the terminal waits to wrap: its position is unknown.
            at_column = column < columns_ ? column + 1 : 0;
        }
    }
    for (int bell = 0; bell < grid.pending_bells && bell < 3; ++bell)
        emit("\a");
    grid.pending_bells = 0;
    const bool cursor_visible = grid.cursor_row <= rows_ && grid.cursor_column <= columns_;
    const bool cells_sent = out_length_ != after_hide;
    if (!cells_sent && grid.cursor_column == shown_cursor_column_ &&
        grid.cursor_row == shown_cursor_row_) {
        out_length_ = start;  // nothing changed: nothing to send
        return;
    }
    if (cursor_visible) {
        emit_move(grid.cursor_column, grid.cursor_row);
        emit("\x1b[?25h");
    }
    shown_cursor_column_ = grid.cursor_column;
    shown_cursor_row_ = grid.cursor_row;
    send();
}

void terminal_backend::start() {
    if (started_) return;
    started_ = true;
    output_is_terminal = isatty(STDOUT_FILENO) == 1;
    input_is_terminal_ = isatty(STDIN_FILENO) == 1 && enter_raw_mode();
    if (pipe(wake_pipe) == 0) {
        for (const int fd : wake_pipe) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    for (const int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        install(signal_number, on_exit_signal, 0, true);
    }
    install(SIGTSTP, on_stop_signal, 0, true);
    install(SIGCONT, on_continue_signal, SA_RESTART, false);
    install(SIGWINCH, on_resize_signal, SA_RESTART, false);
    for (const int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        install(signal_number, on_crash_signal, static_cast<int>(SA_RESETHAND), false);
    }
    signal(SIGPIPE, SIG_IGN);
    std::atexit([] { terminal.finish(); });
    if (output_is_terminal) {
        query_size();
        repaint_all();
    }
}

void terminal_backend::finish() {
    if (finished_ || !started_) return;
    finished_ = true;
    if (output_is_terminal) {
        present(console_grid());
        emit(restore_sequence);
        const int last_row = rows_ < screen_rows ? rows_ : screen_rows;
        emit_move(1, last_row);
        emit("\r\n");
        send();
    } else {
        // The final screen as text, for scripts.
        char line[row_utf8_capacity + 1];
        for (int row = 1; row <= screen_rows; ++row) {
            const std::size_t length = row_as_utf8(console_grid(), row, line);
            line[length] = '\n';
            write_all(line, length + 1);
        }
    }
    leave_raw_mode();
}

void terminal_backend::release() {
    if (output_is_terminal) {
        emit(restore_sequence);
        send();
    }
    leave_raw_mode();
}

void terminal_backend::reclaim() {
    if (input_is_terminal_) enter_raw_mode();
    if (output_is_terminal) {
        query_size();
        repaint_all();
        present(console_grid());
    }
}

void terminal_backend::handle_signals() {
    char drain[64];
    while (read(wake_pipe[0], drain, sizeof drain) > 0) {
    }
    if (pending_exit_signal != 0) {
        const int signal_number = pending_exit_signal;
        release();
        set_default(signal_number);
        unblock(signal_number);
        raise(signal_number);
        _exit(128 + signal_number);
    }
    if (pending_stop != 0) {
        pending_stop = 0;
        pending_continue = 0;
        release();
        set_default(SIGTSTP);
        unblock(SIGTSTP);
        raise(SIGTSTP);
        // Running again: the shell may have changed the modes while we were stopped.
        install(SIGTSTP, on_stop_signal, 0, false);
        pending_continue = 1;
    }
    if (pending_continue != 0) {
        pending_continue = 0;
        pending_resize = 0;
        reclaim();
    }
    if (pending_resize != 0) {
        pending_resize = 0;
        if (output_is_terminal) {
            query_size();
            repaint_all();
            if (grid_ != nullptr) present(*grid_);
        }
    }
}

int terminal_backend::read_input(unsigned char* buffer, int size, int timeout_ms) {
    for (;;) {
        struct pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
        const int ready = poll(watched, wake_pipe[0] >= 0 ? 2 : 1, timeout_ms);
        if (ready < 0) {
            if (errno == EINTR) {
                handle_signals();
                continue;
            }
            return 0;
        }
        if (ready == 0) return -1;
        if (watched[1].revents != 0) {
            handle_signals();
            if (watched[0].revents == 0) continue;
        }
        if (watched[0].revents != 0) {
            const ssize_t got = read(STDIN_FILENO, buffer, static_cast<std::size_t>(size));
            if (got > 0) return static_cast<int>(got);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            return 0;  // end of input, a hung-up terminal or a read error
        }
    }
}

}  // namespace

int terminal_main(void (*program)()) {
    terminal.start();
    console_attach(&terminal);
    program();
    terminal.finish();
    return 0;
}

}  // namespace mq

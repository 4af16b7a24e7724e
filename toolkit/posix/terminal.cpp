#include "toolkit/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "toolkit/backend.h"
#include "toolkit/key_codes.h"
#include "toolkit/renderer.h"
#include "toolkit/screen.h"
#include "toolkit/screen_text.h"
#include "toolkit/terminal_modes.h"

namespace mq {
namespace {

// ---- State shared with the signal handlers ---------------------------------
// Handlers only store a flag and write a byte to the self-pipe; the crash
// handler may also restore the terminal with async-signal-safe calls.

terminal_modes saved_modes;
volatile sig_atomic_t raw_mode_on = 0;
volatile sig_atomic_t pending_exit_signal = 0;
volatile sig_atomic_t pending_stop = 0;
volatile sig_atomic_t pending_continue = 0;
volatile sig_atomic_t pending_resize = 0;
int wake_pipe[2] = {-1, -1};
bool output_is_terminal = false;
// The first error of a write to standard output (0 while every write has
// gone through): the program's end reports it, and nothing more is written.
int output_error = 0;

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
        saved_modes.restore(true);
        raw_mode_on = 0;
    }
}

void on_crash_signal(int) {
    if (raw_mode_on) saved_modes.restore(true);
    if (output_is_terminal) {
        [[maybe_unused]] const ssize_t ignored =
            write(STDOUT_FILENO, restore_sequence, sizeof restore_sequence - 1);
    }
    // SA_RESETHAND put the default action back: the fault happens again and ends the process.
}

// Raw mode is always built from the modes saved, which are the user's: at
// the start, and anew only when the program runs again after a stop, where
// the shell may have changed them. A program the menu started may leave the
// terminal in any modes (killed while raw, or an "stty raw -echo"); those
// are never taken for the user's, so the end puts back what the user had.
bool enter_raw_mode(bool save_first) {
    if (save_first && !saved_modes.save(STDIN_FILENO)) return false;
    if (!saved_modes.saved()) return false;
    struct termios raw = saved_modes.modes();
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

// Writes all of data to standard output, or returns the error that stopped
// it. A terminal that another program left non-blocking refuses what it has
// no room for yet; the write waits for room, as a blocking write would.
int write_to_output(const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t written = write(STDOUT_FILENO, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EAGAIN) {
            struct pollfd room = {STDOUT_FILENO, POLLOUT, 0};
            if (poll(&room, 1, -1) < 0 && errno != EINTR) return EAGAIN;
            continue;
        }
        if (written < 0) return errno;
        if (written == 0) return EIO;
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return 0;
}

void write_out(const char* data, std::size_t length) {
    // A full disk, a closed pipe (SIGPIPE is ignored) or a terminal gone:
    // nothing more can be shown, and the program must not end as if it had
    // been.
    if (output_error == 0) output_error = write_to_output(data, length);
}

// Once a write has failed nothing more is sent, but the terminal is still
// given its colours and cursor back: whatever stopped the output may let
// these few bytes through, and a hidden cursor would outlive the program.
void restore_after_output_error() {
    if (output_is_terminal && output_error != 0) {
        write_to_output(restore_sequence, sizeof restore_sequence - 1);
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

// A terminal that cannot address the cursor cannot show the screen.
bool terminal_is_dumb() {
    const char* name = std::getenv("TERM");
    return name != nullptr && std::strcmp(name, "dumb") == 0;
}

// ---- The terminal backend --------------------------------------------------
// The renderer decides every byte shown; this layer owns the descriptors:
// the modes, the signals, the waits and the writes.

class terminal_backend final : public console_backend {
  public:
    void start();
    void finish();
    void release();
    // Raw mode again, from the modes saved at the start or, with
    // save_modes, from the terminal's modes now.
    void reclaim(bool save_modes);

    bool line_mode() const override { return !input_is_terminal_; }
    int read_input(unsigned char* buffer, int size, int timeout_ms) override;
    void present(screen_grid& grid) override;
    void hand_over() override { release(); }
    void take_back() override { reclaim(false); }
    void interrupt() override;

  private:
    void hung_up();
    void handle_signals();
    void query_size();
    void send();
    int read_from_file(unsigned char* buffer, int size);
    bool read_waiting_byte(unsigned char* buffer);
    bool screen_unseen() const { return output_is_terminal && renderer_.too_small(); }
    void wait_for_signal();
    void give_back_unread();

    bool input_is_terminal_ = false;
    // Input from a regular file is read in blocks; what the program has not
    // taken yet is given back to the file (its offset moved back) whenever
    // another program may read on from it, so the next reader starts at the
    // first byte not taken, as with reads of one byte.
    bool input_is_file_ = false;
    unsigned char file_block_[16384];
    int block_length_ = 0;
    int block_position_ = 0;
    // Bytes a pipe or other stream is known to hold already: each can be
    // read without waiting first.
    int bytes_waiting_ = 0;
    bool started_ = false;
    bool finished_ = false;
    screen_grid* grid_ = nullptr;
    renderer renderer_;
};

terminal_backend terminal;

void terminal_backend::send() {
    write_out(renderer_.data(), renderer_.size());
    renderer_.clear();
}

// Reads the terminal's size, and whether its output processing turns LF into
// CR LF (it does while raw mode is off, with the input not a terminal).
void terminal_backend::query_size() {
    struct termios modes;
    renderer_.set_newline_returns(tcgetattr(STDOUT_FILENO, &modes) != 0 ||
                                  ((modes.c_oflag & OPOST) != 0 && (modes.c_oflag & ONLCR) != 0));
    struct winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        renderer_.resize(size.ws_col, size.ws_row);
    } else {
        renderer_.resize(screen_columns, screen_rows);
    }
}

void terminal_backend::present(screen_grid& grid) {
    grid_ = &grid;
    const int bells = grid.pending_bells;
    grid.pending_bells = 0;
    if (!output_is_terminal) return;
    renderer_.render(grid, bells);
    send();
}

void terminal_backend::start() {
    if (started_) return;
    started_ = true;
    renderer_.set_notice_title(suite_title);
    output_is_terminal = isatty(STDOUT_FILENO) == 1;
    input_is_terminal_ = isatty(STDIN_FILENO) == 1 && enter_raw_mode(true);
    struct stat input;
    input_is_file_ = !input_is_terminal_ && fstat(STDIN_FILENO, &input) == 0 &&
                     S_ISREG(input.st_mode) && lseek(STDIN_FILENO, 0, SEEK_CUR) >= 0;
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
    if (output_is_terminal) query_size();
}

// Moves the input file's offset back over the bytes read but not taken, so
// that whoever reads the file next (the program a menu starts, the shell
// after the end) goes on from the first byte this program left.
void terminal_backend::give_back_unread() {
    bytes_waiting_ = 0;
    const int unread = block_length_ - block_position_;
    block_length_ = 0;
    block_position_ = 0;
    if (unread > 0) lseek(STDIN_FILENO, -static_cast<off_t>(unread), SEEK_CUR);
}

void terminal_backend::finish() {
    if (finished_ || !started_) return;
    finished_ = true;
    give_back_unread();
    if (output_is_terminal) {
        renderer_.finish(console_grid());
        send();
        restore_after_output_error();
    } else {
        // The final screen as text, for scripts.
        char line[row_utf8_capacity + 1];
        for (int row = 1; row <= screen_rows; ++row) {
            const std::size_t length = row_as_utf8(console_grid(), row, line);
            line[length] = '\n';
            write_out(line, length + 1);
        }
    }
    leave_raw_mode();
}

void terminal_backend::release() {
    give_back_unread();
    if (output_is_terminal) {
        renderer_.release();
        send();
        restore_after_output_error();
    }
    leave_raw_mode();
}

void terminal_backend::reclaim(bool save_modes) {
    if (input_is_terminal_) enter_raw_mode(save_modes);
    if (output_is_terminal) {
        query_size();
        present(console_grid());
    }
}

// A terminal in raw mode gives no bytes only once it has hung up (a closed
// window, a dropped connection). The hang-up signal is on its way, but the
// end of input may be read first: the program ends here as that signal
// ends it, keeping what it keeps then, unless it ignores the signal (nohup),
// when the end of input ends it.
void terminal_backend::hung_up() {
    struct sigaction action;
    if (pending_exit_signal == 0 &&
        (sigaction(SIGHUP, nullptr, &action) != 0 || action.sa_handler == SIG_IGN))
        return;
    if (pending_exit_signal == 0) pending_exit_signal = SIGHUP;
    handle_signals();
}

void terminal_backend::handle_signals() {
    char drain[64];
    while (read(wake_pipe[0], drain, sizeof drain) > 0) {
    }
    if (pending_exit_signal != 0) {
        const int signal_number = pending_exit_signal;
        release();
        console_signal_ending(signal_number);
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
        // After a stop of its own the program left raw mode, and the modes
        // now are the shell's. Stopped while raw (SIGSTOP), the modes may
        // still be the program's raw ones: the ones saved stay.
        reclaim(raw_mode_on == 0);
    }
    if (pending_resize != 0) {
        pending_resize = 0;
        if (output_is_terminal) {
            query_size();
            if (grid_ != nullptr) present(*grid_);
        }
    }
}

// With ISIG off the terminal sends Ctrl-C as a byte: the program interrupts
// itself, and the signal's handler and handle_signals end it as they end it
// for a signal sent from outside. From a pipe or a file the byte means the
// same, as typed keys do. A program that ignores the interrupt signal, or
// blocks it, goes on, and the key is an ordinary one.
void terminal_backend::interrupt() {
    struct sigaction action;
    sigset_t blocked;
    if (sigaction(SIGINT, nullptr, &action) != 0 || action.sa_handler == SIG_IGN ||
        sigprocmask(SIG_BLOCK, nullptr, &blocked) != 0 || sigismember(&blocked, SIGINT) == 1)
        return;
    raise(SIGINT);
    handle_signals();
}

// While the window is too small to show the screen, a program whose input
// is no terminal waits where it is, its input left unread: nobody typed
// those bytes at the notice, and each is for the screen that cannot be seen
// yet. A signal (the window growing) wakes it.
void terminal_backend::wait_for_signal() {
    struct pollfd woken = {wake_pipe[0], POLLIN, 0};
    poll(&woken, wake_pipe[0] >= 0 ? 1 : 0, -1);
    handle_signals();
}

// From a regular file: the bytes of the block read last, and a new block
// when they are used up. A file never makes the reader wait, so there is
// nothing to poll for; a signal is seen between two keys.
int terminal_backend::read_from_file(unsigned char* buffer, int size) {
    for (;;) {
        if (pending_exit_signal != 0 || pending_stop != 0 || pending_continue != 0 ||
            pending_resize != 0) {
            handle_signals();
        }
        if (screen_unseen()) {
            wait_for_signal();
            continue;
        }
        if (block_position_ < block_length_) {
            const int taken = std::min(size, block_length_ - block_position_);
            std::memcpy(buffer, file_block_ + block_position_, static_cast<std::size_t>(taken));
            block_position_ += taken;
            return taken;
        }
        const ssize_t got = read(STDIN_FILENO, file_block_, sizeof file_block_);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return 0;  // end of the file or a read error
        block_length_ = static_cast<int>(got);
        block_position_ = 0;
    }
}

// From a pipe, which another program may read on from, no byte is taken
// that the program has not asked for. Once a wait has found bytes there,
// the count the pipe holds lets each of them be read without another wait.
bool terminal_backend::read_waiting_byte(unsigned char* buffer) {
    if (bytes_waiting_ <= 0 || pending_exit_signal != 0 || pending_stop != 0 ||
        pending_continue != 0 || pending_resize != 0 || screen_unseen()) {
        bytes_waiting_ = 0;
        return false;
    }
    const ssize_t got = read(STDIN_FILENO, buffer, 1);
    if (got == 1) {
        --bytes_waiting_;
        return true;
    }
    bytes_waiting_ = 0;
    return false;
}

int terminal_backend::read_input(unsigned char* buffer, int size, int timeout_ms) {
    if (input_is_file_) return read_from_file(buffer, size);
    const bool one_byte_reads = !input_is_terminal_ && size == 1;
    if (one_byte_reads && read_waiting_byte(buffer)) return 1;
    for (;;) {
        if (!input_is_terminal_ && screen_unseen()) {
            wait_for_signal();
            continue;
        }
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
            if (got > 0 && input_is_terminal_ && screen_unseen()) {
                // The program waits where it is while the window is too
                // small: keys typed at the notice, which the user typed
                // blind, are dropped with the bell, never acted on later.
                // Ctrl-C among them still ends the program.
                if (std::memchr(buffer, key_ctrl_c, static_cast<std::size_t>(got)) != nullptr)
                    interrupt();
                renderer_.render(console_grid(), 1);
                send();
                continue;
            }
            int waiting = 0;
            if (got == 1 && one_byte_reads && ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0) {
                bytes_waiting_ = waiting;
            }
            if (got > 0) return static_cast<int>(got);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (input_is_terminal_) hung_up();
            return 0;  // end of input, or a read error
        }
    }
}

}  // namespace

// Opens descriptors 0 and 2 on /dev/null when they are closed, so that the
// first descriptor the program opens (the wake-up pipe, a program file) is
// never taken for standard input or error. Input then simply ends at once.
// open() takes the lowest free descriptor, and every one below fd is open by
// the time fd is looked at, so the descriptor opened is fd itself. Should
// /dev/null not open, the rest are left alone: open would no longer give the
// descriptor wanted. Standard output closed, or open for reading only, is
// refused: whatever the program did could not be seen.
bool open_standard_descriptors() {
    const int output_mode = fcntl(STDOUT_FILENO, F_GETFL);
    if (output_mode == -1 || (output_mode & O_ACCMODE) == O_RDONLY) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n",
                     program_invocation_short_name, std::strerror(EBADF));
        return false;
    }
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) < 0) return true;
    }
    return true;
}

int terminal_main(void (*program)()) {
    if (!open_standard_descriptors()) return 1;
    if (isatty(STDOUT_FILENO) == 1 && terminal_is_dumb()) {
        // One row of an 80-column terminal, written at once.
        static constexpr char reason[] =
            ": TERM=dumb cannot move the cursor; use a terminal that can\n";
        static constexpr auto message = [] {
            std::array<char, sizeof suite_title - 1 + sizeof reason - 1> text{};
            const auto end = std::copy_n(suite_title, sizeof suite_title - 1, text.begin());
            std::copy_n(reason, sizeof reason - 1, end);
            return text;
        }();
        [[maybe_unused]] const ssize_t ignored =
            write(STDERR_FILENO, message.data(), message.size());
        return 1;
    }
    terminal.start();
    console_attach(&terminal);
    program();
    terminal.finish();
    if (output_error != 0) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n",
                     program_invocation_short_name, std::strerror(output_error));
        return 1;
    }
    return 0;
}

}  // namespace mq

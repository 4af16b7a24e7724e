#include "toolkit/console.h"

#include <chrono>
#include <cstring>

#include "toolkit/backend.h"
#include "toolkit/key_decoder.h"
#include "toolkit/line_editor.h"
#include "toolkit/line_history.h"

namespace mq {
namespace {

struct console_state {
    screen_grid grid;
    key_decoder decoder;
    line_editor editor;
    line_history histories[3];  // one for each line_kind
    console_backend* backend = nullptr;
    unsigned char input[256] = {};
    int input_length = 0;
    int input_position = 0;
    bool source_closed = false;
    bool ended = false;
    // Keys from a terminal are timed (a lone ESC); from a file or a pipe
    // they are not, and the clock is never read.
    bool timed_input = false;
    // read_key gave an extended key's 0; its scan code is next in the queue.
    bool scan_code_due = false;
    // The next code from the decoder is the scan code of an extended key,
    // never a typed Ctrl-C.
    bool scan_code_next = false;
    // The wait under way takes Ctrl-C as a key of its own.
    bool ctrl_c_is_key = false;
    bool line_cut = false;  // the last line read did not fit
    line_help help = nullptr;
    signal_ending ending = nullptr;
    screen_grid under_help;  // the screen a help page covers, put back after it
};

console_state console;

std::int64_t now_ms() {
    using namespace std::chrono;
    if (!console.timed_input) return 0;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The next code from the decoder. A typed Ctrl-C goes to the backend first,
// which ends the program unless the wait takes Ctrl-C as its own.
int decoded_key() {
    const int key = console.decoder.next_key();
    const bool scan_code = console.scan_code_next;
    console.scan_code_next = key == 0 && !scan_code;
    if (key == key_ctrl_c && !scan_code && !console.ctrl_c_is_key && console.backend != nullptr)
        console.backend->interrupt();
    return key;
}

// The next key code from the backend, shared by read_key and read_line.
int next_key() {
    for (;;) {
        if (console.decoder.has_key()) return decoded_key();
        if (console.input_position < console.input_length) {
            console.decoder.feed(console.input[console.input_position++], now_ms());
            continue;
        }
        if (console.ended || console.backend == nullptr) return key_end_of_input;
        if (console.source_closed) {
            console.ended = true;
            return key_end_of_input;
        }
        console.backend->present(console.grid);
        // From a pipe or a file, one byte at a time: what this program does
        // not read stays for the next one, as when a menu starts a program
        // that reads the rest of the same input.
        const int size = console.backend->line_mode() ? 1 : static_cast<int>(sizeof console.input);
        const int got =
            console.backend->read_input(console.input, size, console.decoder.wait_ms(now_ms()));
        if (got > 0) {
            console.input_length = got;
            console.input_position = 0;
        } else if (got < 0) {
            console.decoder.expire();
        } else {
            console.decoder.expire();
            console.source_closed = true;
        }
    }
}

// The decoder queues an extended key's 0 and its scan code together, so the
// scan code is there to drop without waiting for more input.
void drop_due_scan_code() {
    if (console.scan_code_due && console.decoder.has_key()) decoded_key();
    console.scan_code_due = false;
}

}  // namespace

screen_grid& console_grid() {
    return console.grid;
}

void console_attach(console_backend* backend) {
    console.backend = backend;
    grid_reset(console.grid);
    console.decoder = key_decoder(backend != nullptr && backend->line_mode());
    console.timed_input = backend != nullptr && !backend->line_mode();
    console.input_length = 0;
    console.input_position = 0;
    console.source_closed = false;
    console.ended = false;
    console.scan_code_due = false;
    console.scan_code_next = false;
    console.ctrl_c_is_key = false;
    console.line_cut = false;
    for (line_history& history : console.histories)
        history.clear();
    console.editor.forget_kills();
}

void console_hand_over() {
    if (console.backend == nullptr) return;
    console.backend->present(console.grid);
    console.backend->hand_over();
}

void console_take_back() {
    if (console.backend != nullptr) console.backend->take_back();
}

void clear_screen() {
    grid_clear(console.grid);
}

void set_text_colour(int colour) {
    console.grid.fg = static_cast<unsigned char>(colour & 15);
}

void move_cursor(int column, int row) {
    grid_move(console.grid, column, row);
}

void set_line_help(line_help help) {
    console.help = help;
}

void set_signal_ending(signal_ending keep) {
    console.ending = keep;
}

void console_signal_ending(int signal_number) {
    const signal_ending keep = console.ending;
    console.ending = nullptr;
    if (keep != nullptr) keep(signal_number);
}

bool input_ended() {
    return console.ended;
}

bool line_cut() {
    return console.line_cut;
}

int read_key() {
    if (console.backend != nullptr && !console.ended) console.backend->program_waits(console.grid);
    const int key = next_key();
    console.scan_code_due = key == 0;
    return key;
}

int wait_for_key() {
    const int key = read_key();
    drop_due_scan_code();
    return key;
}

int wait_for_key_or_ctrl_c() {
    console.ctrl_c_is_key = true;
    const int key = wait_for_key();
    console.ctrl_c_is_key = false;
    return key;
}

namespace {

bool read_edited_line(char* buffer, int capacity, line_history* history, const name_source* names) {
    if (capacity < 1 || console.ended) return false;
    if (console.backend != nullptr) console.backend->program_waits(console.grid);
    drop_due_scan_code();
    console.editor.start(console.grid, capacity, history, names);
    bool complete = false;
    for (;;) {
        int key = next_key();
        if (key == 0 && console.help != nullptr) {
            // The decoder queues an extended key's scan code with its 0.
            const int scan_code = next_key();
            if (scan_code == scan_f1) {
                console.under_help = console.grid;
                console.help();
                const int bells = console.grid.pending_bells;
                console.grid = console.under_help;
                console.grid.pending_bells = bells;
                continue;
            }
            console.editor.feed(0);
            key = scan_code;
        }
        if (key == key_end_of_input) {
            // From a file, a last line without a line end is still a line.
            complete = console.backend != nullptr && console.backend->line_mode() &&
                       console.editor.length() > 0;
            break;
        }
        if (console.editor.feed(key)) {
            complete = true;
            break;
        }
    }
    console.editor.finish();
    console.line_cut = console.editor.cut();
    if (!complete) return false;
    const std::string_view line(console.editor.text(),
                                static_cast<std::size_t>(console.editor.length()));
    line.copy(buffer, line.size());
    buffer[line.size()] = '\0';
    if (history != nullptr) history->add(line);
    return true;
}

line_history& history_of(line_kind kind) {
    return console.histories[static_cast<int>(kind)];
}

}  // namespace

bool read_line(char* buffer, int capacity) {
    return read_edited_line(buffer, capacity, nullptr, nullptr);
}

bool read_line(char* buffer, int capacity, line_kind kind) {
    return read_edited_line(buffer, capacity, &history_of(kind), nullptr);
}

bool read_line(char* buffer, int capacity, const name_source& names) {
    return read_edited_line(buffer, capacity, &history_of(line_kind::name), &names);
}

namespace detail {

void bad_format(const char*) {}

void write_formatted(const char* format, const text_arg* values) {
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            grid_put(console.grid, static_cast<unsigned char>(*p));
            continue;
        }
        ++p;
        if (*p == '%') {
            grid_put(console.grid, '%');
        } else if (*p == 's') {
            grid_write(console.grid, values->text.data(), values->text.size());
            ++values;
        } else {
            char digits[24];
            int length = 0;
            long long number = values->number;
            const bool negative = number < 0;
            unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(number)
                                                    : static_cast<unsigned long long>(number);
            do {
                digits[length++] = static_cast<char>('0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude != 0);
            if (negative) grid_put(console.grid, '-');
            while (length > 0)
                grid_put(console.grid, static_cast<unsigned char>(digits[--length]));
            ++values;
        }
    }
}

}  // namespace detail
}  // namespace mq

// The console: the six operations every program draws and reads through,
// with a wait that takes a whole key and the kinds of prompt read_line knows.
// Program code includes this header (and screen.h) only; it never sees the
// terminal, its modes or its escape sequences.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "toolkit/key_codes.h"

namespace mq {

// ---- Colours ------------------------------------------------------------
inline constexpr int colour_black = 0;
inline constexpr int colour_grey = 7;
inline constexpr int colour_yellow = 14;
inline constexpr int colour_white = 15;

// ---- The six operations -------------------------------------------------

// Every cell becomes a blank in the current colour pair; cursor to (1, 1).
void clear_screen();

// Foreground colour 0 to 15 for later writes; the background stays.
void set_text_colour(int colour);

// Moves the cursor; a position outside 1..80, 1..25 is ignored.
void move_cursor(int column, int row);

// Waits for one key and returns its code, without echo. An extended key
// gives 0 and then its scan code on the next call. Returns key_end_of_input
// once the input has ended, and on every call after that. Ctrl-C, at this
// wait and every other one, ends the program as the interrupt signal does
// (see console_backend::interrupt).
int read_key();

// Waits for one key and takes all of it: an extended key's scan code goes
// with its 0, so nothing of the key is left for the next read. Returns the
// key's first code (0 for an extended key), as read_key does. For the waits
// where any key goes on.
int wait_for_key();

// As wait_for_key, for a wait that gives Ctrl-C a meaning of its own: there
// Ctrl-C comes back as key_ctrl_c instead of ending the program.
int wait_for_key_or_ctrl_c();

// Reads one line into buffer, at most capacity - 1 characters and a
// terminator; further keys are refused with the bell, and so are keys that
// would take the echo past the grid's last cell. The echo goes into the grid
// at the cursor, with the line editing keys of line_editor.h. Returns false when the input ended
// before a line was complete; the buffer then keeps its previous contents. A scan code that a
// read_key caller left behind is dropped, never taken as a typed character.
bool read_line(char* buffer, int capacity);

// The kinds of prompt, each with its own history of the lines typed at it
// for Up and Down to recall during the run.
enum class line_kind : unsigned char {
    command,  // command words and statement keywords
    name,     // file and drive names
    answer,   // texts typed in answer to a question: answers, messages, titles
};
bool read_line(char* buffer, int capacity, line_kind kind);

// A prompt that takes a name: the history of names, and Tab completes what
// is typed from names (toolkit/completion.h).
class name_source;
bool read_line(char* buffer, int capacity, const name_source& names);

// A page that F1 shows while a line is typed, over the prompt's screen.
// While one is set, F1 at read_line calls it (any of the key's spellings);
// when it returns, the screen, the colour and the cursor are put back cell
// for cell and the line goes on as it was. nullptr, the default: F1 does
// nothing, as any other key the line editor does not know.
using line_help = void (*)();
void set_line_help(line_help help);

// What the program does when a signal ends it (a hang-up, a kill, Ctrl-C, a
// quit): keep the work it holds that no file has yet. Called once with the
// signal's number, the terminal already restored, before the process ends
// by the signal. nullptr, the default: nothing is kept.
using signal_ending = void (*)(int signal_number);
void set_signal_ending(signal_ending keep);

// True when the line read_line took last did not fit its buffer or the
// screen: keys, a paste or a line from a pipe ran past the room, and what
// was refused is missing from the buffer. A prompt whose line names a file
// to write, delete or rename refuses such a line, for the cut name would be
// another file's.
bool line_cut();

// True once the input has ended.
bool input_ended();

// ---- write_text: "%s" and "%d", checked when the program is compiled -----
namespace detail {

enum class arg_kind { number, text };

template <class T>
inline constexpr bool always_false = false;

template <class T>
consteval arg_kind kind_of() {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_integral_v<U> && !std::is_same_v<U, bool> && !std::is_same_v<U, char>) {
        return arg_kind::number;
    } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
        return arg_kind::text;
    } else {
        static_assert(always_false<U>, "write_text takes integers and texts only");
    }
}

// Not constexpr: reaching it while a format is checked stops the build.
void bad_format(const char* why);

template <class... Args>
struct checked_format {
    const char* text;
    consteval checked_format(const char* format) : text(format) {
        constexpr arg_kind kinds[] = {kind_of<Args>()..., arg_kind::number};
        std::size_t used = 0;
        for (const char* p = format; *p != '\0'; ++p) {
            if (*p != '%') continue;
            ++p;
            if (*p == '%') continue;
            if (*p != 's' && *p != 'd') bad_format("only %s, %d and %% are placeholders");
            if (used >= sizeof...(Args)) bad_format("more placeholders than values");
            const arg_kind wanted = *p == 'd' ? arg_kind::number : arg_kind::text;
            if (kinds[used] != wanted) bad_format("a value does not match its placeholder");
            ++used;
        }
        if (used != sizeof...(Args)) bad_format("more values than placeholders");
    }
};

struct text_arg {
    long long number = 0;
    std::string_view text;
    template <std::integral T>
    text_arg(T value) : number(static_cast<long long>(value)) {}
    // A character array is read up to its terminator but never past its end.
    template <class T>
    requires(!std::integral<T>) text_arg(const T& value) {
        if constexpr (std::is_array_v<T>) {
            text = std::string_view(value, strnlen(value, std::extent_v<T>));
        } else {
            text = std::string_view(value);
        }
    }
};

void write_formatted(const char* format, const text_arg* values);

}  // namespace detail

// Formatted write at the cursor, each character in the current colour pair.
// Past column 80 the text goes on at column 1 of the next row; moving down
// from row 25 scrolls the screen up. LF, CR, BS and BEL act as on a console.
template <class... Args>
void write_text(detail::checked_format<std::type_identity_t<Args>...> format,
                const Args&... values) {
    const detail::text_arg args[] = {detail::text_arg(values)..., detail::text_arg(0)};
    detail::write_formatted(format.text, args);
}

}  // namespace mq

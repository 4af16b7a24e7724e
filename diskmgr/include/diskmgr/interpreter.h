// The disk manager's command interpreter: DIR, COPY, DEL (ERASE) and REN
// (RENAME) in the DOS command language, carried out in this process with
// POSIX file calls. No shell and no other program is ever started, so a
// typed name is only ever a name.
//
// Normal output goes to the screen, to a file named after > or >>, or
// nowhere (> NUL). Error messages and questions always go to the screen.
// All state is fixed in size; nothing is allocated while a command runs.
#pragma once

#include <cstdint>

namespace mq::diskmgr {

// The longest command line the interpreter takes, without its terminator.
inline constexpr int command_line_limit = 255;

// A command handles at most this many matching files, and their names take
// at most name_pool_size bytes together; a larger match is refused before
// anything is touched.
inline constexpr int match_limit = 8192;
inline constexpr int name_pool_size = 1 << 18;

// The listing pauses after this many lines when asked to (DIR /P).
inline constexpr int page_lines = 23;

enum class output_kind : std::uint8_t {
    screen,   // normal output on the console
    discard,  // > NUL
    create,   // > NAME: the file is created or emptied first
    append,   // >> NAME: added at the end of the file, created when missing
};

// A command line cut into words. Every word is stored back to back in
// words, each terminated, with its quotes removed; the other fields hold
// offsets into words.
struct parsed_command {
    char words[command_line_limit + 2];
    std::int16_t command;  // the command word, -1 when the line holds none
    std::int16_t name_count;
    std::int16_t names[command_line_limit];
    std::int16_t switch_count;
    std::int16_t switches[command_line_limit];  // words of "/" and one letter
    output_kind output;
    std::int16_t output_name;  // the word after > or >>, -1 without one
};

enum class parse_status : std::uint8_t {
    ok,
    blank,         // nothing but spaces, tabs and perhaps a redirection
    syntax_error,  // | or <, or > without a name
    too_long,      // more than command_line_limit characters
};

// Cuts line into its command word, names, switches and output redirection.
// Words are split at spaces and tabs and at > < |; a pair of double quotes
// keeps spaces (and > < |) inside one word. A quoted word is always a name.
parse_status parse_command_line(const char* line, parsed_command& command);

// Turns a typed name into a path: a leading drive ("C:") is dropped, the
// drive alone stands for the current directory, and \ becomes /. Returns
// false when the path does not fit capacity bytes.
bool to_path(const char* word, char* path, int capacity);

// True when text holds * or ?.
bool has_wildcards(const char* text);

// Whether name is matched by pattern. A pattern without wildcards is that
// exact name. Otherwise * matches any run of characters and ? exactly one,
// letters match without regard to case, a final ".*" may also match nothing
// (so *.* matches every name), a final "." matches names without a dot, and
// names starting with "." are never matched.
bool match_wildcard(const char* pattern, const char* name);

// Builds the name a file called source gets from a target pattern such as
// *.BAK: pattern and source are taken part by part (the name before the last
// dot, then the extension); in each part ? takes the source's character at
// that place, * takes the rest of the source's part, and any other character
// stands for itself. A pattern without a dot treats the whole source name as
// one part. Returns false when the result is empty, "." or "..", or does
// not fit capacity bytes.
bool build_target_name(const char* pattern, const char* source, char* target, int capacity);

// Carries out one command line on the console: normal output from the
// cursor on (starting on a fresh line), questions answered with read_key.
// Returns true when the command reported no error.
bool run_command(const char* command_line);

}  // namespace mq::diskmgr

#include "diskmgr/interpreter.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "toolkit/console.h"

namespace mq::diskmgr {

// ---- Words, paths and patterns ---------------------------------------------

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Outside quotes these end a word.
bool ends_word(char c) {
    return c == '\0' || is_blank(c) || c == '>' || c == '<' || c == '|';
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool has_drive(const char* word) {
    return is_letter(word[0]) && word[1] == ':';
}

// Compares a and b with the letters A to Z taken as a to z.
int compare_ignoring_case(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const unsigned char x = static_cast<unsigned char>(lower(*a));
        const unsigned char y = static_cast<unsigned char>(lower(*b));
        if (x != y || x == 0) return x - y;
    }
}

bool same_ignoring_case(const char* a, const char* b) {
    return compare_ignoring_case(a, b) == 0;
}

// Reads one word at p, quotes removed, into words from used on. Returns the
// position after it; quoted tells whether a quote was part of it.
const char* read_word(const char* p, parsed_command& command, int& used, bool& quoted) {
    bool inside_quotes = false;
    quoted = false;
    while (*p != '\0' && (inside_quotes || !ends_word(*p))) {
        if (*p == '"') {
            inside_quotes = !inside_quotes;
            quoted = true;
        } else {
            command.words[used++] = *p;
        }
        ++p;
    }
    command.words[used++] = '\0';
    return p;
}

// Glob matching of name against pattern[0, end): * any run, ? one character.
bool glob(const char* pattern, const char* end, const char* name) {
    const char* star = nullptr;
    const char* resume = name;
    while (*name != '\0') {
        if (pattern < end && *pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (pattern < end && (*pattern == '?' || lower(*pattern) == lower(*name))) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (pattern < end && *pattern == '*')
        ++pattern;
    return pattern == end;
}

// Appends one part of a target name to target: pattern[p, pattern_end)
// applied to source[s, source_end).
bool build_part(const char* p, const char* pattern_end, const char* s, const char* source_end,
                char* target, int& length, int capacity) {
    auto put = [&](char c) {
        if (length + 1 >= capacity) return false;
        target[length++] = c;
        return true;
    };
    for (; p < pattern_end; ++p) {
        if (*p == '*') {
            while (s < source_end)
                if (!put(*s++)) return false;
            return true;
        }
        if (*p == '?') {
            if (s < source_end && !put(*s++)) return false;
            continue;
        }
        if (!put(*p)) return false;
        if (s < source_end) ++s;
    }
    return true;
}

}  // namespace

parse_status parse_command_line(const char* line, parsed_command& command) {
    std::memset(&command, 0, sizeof command);
    command.command = -1;
    command.output_name = -1;
    if (strnlen(line, command_line_limit + 1) > static_cast<std::size_t>(command_line_limit))
        return parse_status::too_long;
    int used = 0;
    const char* p = line;
    for (;;) {
        while (is_blank(*p))
            ++p;
        if (*p == '\0') break;
        if (*p == '<' || *p == '|') return parse_status::syntax_error;
        if (*p == '>') {
            const bool append = p[1] == '>';
            p += append ? 2 : 1;
            while (is_blank(*p))
                ++p;
            if (ends_word(*p)) return parse_status::syntax_error;
            const int start = used;
            bool quoted = false;
            p = read_word(p, command, used, quoted);
            if (command.words[start] == '\0') return parse_status::syntax_error;
            command.output_name = static_cast<std::int16_t>(start);
            const char* name = command.words + start;
            command.output = same_ignoring_case(name, "nul") || same_ignoring_case(name, "nul:")
                                 ? output_kind::discard
                             : append ? output_kind::append
                                      : output_kind::create;
            continue;
        }
        const int start = used;
        bool quoted = false;
        p = read_word(p, command, used, quoted);
        const char* word = command.words + start;
        if (command.command < 0) {
            command.command = static_cast<std::int16_t>(start);
        } else if (!quoted && word[0] == '/' && is_letter(word[1]) && word[2] == '\0') {
            command.switches[command.switch_count++] = static_cast<std::int16_t>(start);
        } else {
            command.names[command.name_count++] = static_cast<std::int16_t>(start);
        }
    }
    return command.command < 0 ? parse_status::blank : parse_status::ok;
}

bool to_path(const char* word, char* path, int capacity) {
    if (has_drive(word)) {
        word += 2;
        if (*word == '\0') word = ".";
    }
    int length = 0;
    for (; *word != '\0'; ++word) {
        if (length + 1 >= capacity) return false;
        path[length++] = *word == '\\' ? '/' : *word;
    }
    if (capacity < 1) return false;
    path[length] = '\0';
    return true;
}

bool has_wildcards(const char* text) {
    return std::strpbrk(text, "*?") != nullptr;
}

bool match_wildcard(const char* pattern, const char* name) {
    if (!has_wildcards(pattern)) return std::strcmp(pattern, name) == 0;
    if (name[0] == '.') return false;
    const char* end = pattern + std::strlen(pattern);
    if (end[-1] == '.') {
        if (std::strchr(name, '.') != nullptr) return false;
        --end;
    }
    if (glob(pattern, end, name)) return true;
    // "NAME.*" also takes NAME without any extension.
    return end - pattern >= 2 && end[-1] == '*' && end[-2] == '.' && glob(pattern, end - 2, name);
}

bool build_target_name(const char* pattern, const char* source, char* target, int capacity) {
    if (capacity < 1) return false;
    const char* pattern_end = pattern + std::strlen(pattern);
    const char* source_end = source + std::strlen(source);
    int length = 0;
    const char* pattern_dot = std::strrchr(pattern, '.');
    if (pattern_dot == nullptr) {
        if (!build_part(pattern, pattern_end, source, source_end, target, length, capacity))
            return false;
    } else {
        const char* source_dot = std::strrchr(source, '.');
        const char* source_name_end = source_dot != nullptr ? source_dot : source_end;
        const char* source_extension = source_dot != nullptr ? source_dot + 1 : source_end;
        if (!build_part(pattern, pattern_dot, source, source_name_end, target, length, capacity))
            return false;
        const int name_length = length;
        // The dot stays only when an extension follows it, and the
        // extension's characters make room for it: a name that fills the
        // buffer without one still fits.
        if (length >= capacity) return false;
        target[length++] = '.';
        if (!build_part(pattern_dot + 1, pattern_end, source_extension, source_end, target, length,
                        capacity))
            return false;
        if (length == name_length + 1) length = name_length;  // no extension: no dot
    }
    target[length] = '\0';
    return length > 0 && std::strcmp(target, ".") != 0 && std::strcmp(target, "..") != 0;
}

// ---- The interpreter's state ---------------------------------------------------

namespace {

constexpr int path_size = command_line_limit + 1;  // a path made from one typed word
constexpr int name_size = NAME_MAX + 1;            // one directory entry's name
constexpr int joined_size = path_size + name_size + 1;
constexpr std::size_t screen_width = 80;
constexpr std::string_view pause_prompt = "Press any key to continue . . .";

struct output_sink {
    output_kind kind;
    int fd;
    int error;  // errno of the first failed write to the file, 0 while none failed
    int used;
    char buffer[4096];
};

// The names a command works on, sorted by name.
struct match_table {
    int count;
    int used;
    bool overflow;
    std::int32_t offsets[match_limit];
    char pool[name_pool_size];
};

struct interpreter_state {
    parsed_command command;
    output_sink output;
    match_table matches;
    bool screen_used;  // something of this command is on the screen already
    bool paging;       // DIR /P on the screen
    bool stopped;      // the input ended during a pause
    int page_rows;
    alignas(8) char directory_entries[32768];
    char copy_buffer[65536];
    char full_path[PATH_MAX];
};

interpreter_state interpreter;

// A file descriptor closed when it goes out of scope.
class descriptor {
  public:
    descriptor() = default;
    explicit descriptor(int fd) : fd_(fd) {}
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    ~descriptor() { reset(); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    int get() const { return fd_; }

  private:
    int fd_ = -1;
};

const char* word(int offset) {
    return interpreter.command.words + offset;
}

const char* name_argument(int index) {
    return word(interpreter.command.names[index]);
}

// The DOS message for a failed file call.
const char* error_message(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "Insufficient disk space";
        case ENOENT:
        case ENOTDIR:
            return "Path not found";
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case EBUSY:
        case ETXTBSY:
            return "Access denied";
        default:
            return "General failure";
    }
}

// ---- Console output --------------------------------------------------------------

// A command's first screen output starts on the row below the typed line.
void begin_screen() {
    if (interpreter.screen_used) return;
    interpreter.screen_used = true;
    write_text("\n");
}

void screen_text(std::string_view text) {
    begin_screen();
    write_text("%s", text);
}

// Text that came from the file system: the bytes that would move the cursor
// or ring the bell are shown as ? so that a name cannot garble the screen.
void screen_shown(std::string_view text) {
    begin_screen();
    char chunk[128];
    std::size_t length = 0;
    for (const char c : text) {
        chunk[length++] = c == '\a' || c == '\b' || c == '\n' || c == '\r' ? '?' : c;
        if (length == sizeof chunk) {
            write_text("%s", std::string_view(chunk, length));
            length = 0;
        }
    }
    write_text("%s", std::string_view(chunk, length));
}

void say(std::string_view message) {
    screen_text(message);
    screen_text("\n");
}

void say_named(std::string_view message, const char* name) {
    screen_text(message);
    screen_shown(name);
    screen_text("\n");
}

// One key for a question or a pause: -1 when the input ended, 0 for an
// extended key (its scan code is taken too), otherwise the key's code.
int read_answer() {
    const int key = read_key();
    if (key == key_end_of_input) return -1;
    if (key != 0) return key;
    return read_key() == key_end_of_input ? -1 : 0;
}

void echo_answer(int key) {
    const char letter = static_cast<char>(key);
    screen_text(std::string_view(&letter, 1));
    screen_text("\n");
}

void pause_listing() {
    screen_text(pause_prompt);
    if (read_answer() < 0) {
        interpreter.stopped = true;
        return;
    }
    screen_text("\r");
    for (std::size_t i = 0; i < pause_prompt.size(); ++i)
        screen_text(" ");
    screen_text("\r");
    interpreter.page_rows = 0;
}

void flush_output() {
    output_sink& out = interpreter.output;
    int done = 0;
    while (done < out.used && out.error == 0) {
        const ssize_t wrote =
            ::write(out.fd, out.buffer + done, static_cast<std::size_t>(out.used - done));
        if (wrote < 0) {
            if (errno != EINTR) out.error = errno;
            continue;
        }
        done += static_cast<int>(wrote);
    }
    out.used = 0;
}

void file_bytes(std::string_view bytes) {
    output_sink& out = interpreter.output;
    while (!bytes.empty() && out.error == 0) {
        const std::size_t room = sizeof out.buffer - static_cast<std::size_t>(out.used);
        const std::size_t take = std::min(room, bytes.size());
        std::memcpy(out.buffer + out.used, bytes.data(), take);
        out.used += static_cast<int>(take);
        bytes.remove_prefix(take);
        if (out.used == static_cast<int>(sizeof out.buffer)) flush_output();
    }
}

// One line of normal output: to the screen (pausing when paging), to the
// redirected file with CR LF, or nowhere.
void out_line(std::string_view text) {
    switch (interpreter.output.kind) {
        case output_kind::discard:
            return;
        case output_kind::create:
        case output_kind::append:
            file_bytes(text);
            file_bytes("\r\n");
            return;
        case output_kind::screen:
            break;
    }
    if (interpreter.stopped) return;
    // A line that fills its last row has already moved the cursor to the
    // next one: it takes no line feed, which would leave a blank row.
    const bool fills_row = !text.empty() && text.size() % screen_width == 0;
    if (interpreter.paging) {
        const int rows = static_cast<int>(text.size() / screen_width) + (fills_row ? 0 : 1);
        if (interpreter.page_rows > 0 && interpreter.page_rows + rows > page_lines) pause_listing();
        if (interpreter.stopped) return;
        interpreter.page_rows += rows;
    }
    screen_shown(text);
    if (!fills_row) screen_text("\n");
}

bool open_output() {
    output_sink& out = interpreter.output;
    out.kind = interpreter.command.output;
    out.fd = -1;
    out.error = 0;
    out.used = 0;
    if (out.kind != output_kind::create && out.kind != output_kind::append) return true;
    char path[path_size];
    if (!to_path(word(interpreter.command.output_name), path, path_size)) return false;
    const int mode = out.kind == output_kind::append ? O_APPEND : O_TRUNC;
    out.fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | mode, 0666);
    if (out.fd < 0) {
        say(error_message(errno));
        return false;
    }
    return true;
}

// Sends what is left to the redirected file; false when any of it was lost.
bool close_output() {
    output_sink& out = interpreter.output;
    if (out.fd < 0) return true;
    flush_output();
    if (::close(out.fd) != 0 && out.error == 0) out.error = errno;
    out.fd = -1;
    if (out.error == 0) return true;
    say(error_message(out.error));
    return false;
}

// ---- Names in directories ------------------------------------------------------

// What a typed name stands for: a directory and a pattern in it.
struct file_set {
    descriptor directory;
    char directory_path[path_size];  // as typed, "." when the name has no directory part
    char pattern[path_size];         // the last part, "*" for a whole directory
    bool whole_directory;
};

// Splits path at its last / into directory and last part.
void split_path(const char* path, char* directory, char* last) {
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        std::strcpy(directory, ".");
        std::strcpy(last, path);
        return;
    }
    const std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
    std::memcpy(directory, path, length);
    directory[length] = '\0';
    std::strcpy(last, slash + 1);
}

// Opens the directory a name stands for. With expand, a directory's own name
// means every file in it; follow decides whether a link to a directory
// counts as one. Returns 0 or the errno of the failed call.
int open_file_set(const char* path, bool expand, bool follow, file_set& set) {
    struct stat status;
    const int found = follow ? ::stat(path, &status) : ::lstat(path, &status);
    set.whole_directory = expand && found == 0 && S_ISDIR(status.st_mode);
    if (set.whole_directory) {
        std::strcpy(set.directory_path, path);
        std::strcpy(set.pattern, "*");
    } else {
        split_path(path, set.directory_path, set.pattern);
    }
    set.directory.reset(::open(set.directory_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return set.directory.get() < 0 ? errno : 0;
}

enum class entry_kind : std::uint8_t {
    any,            // whatever is there
    regular_file,   // a file, or a link to one
    not_directory,  // a file, a link or a device, never a directory
};

bool entry_accepted(int directory, const char* name, entry_kind kind) {
    struct stat status;
    if (kind == entry_kind::regular_file)
        return ::fstatat(directory, name, &status, 0) == 0 && S_ISREG(status.st_mode);
    if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return kind == entry_kind::any || !S_ISDIR(status.st_mode);
}

void add_match(const char* name) {
    match_table& table = interpreter.matches;
    const int length = static_cast<int>(std::strlen(name)) + 1;
    if (table.count == match_limit || table.used + length > name_pool_size) {
        table.overflow = true;
        return;
    }
    std::memcpy(table.pool + table.used, name, static_cast<std::size_t>(length));
    table.offsets[table.count++] = table.used;
    table.used += length;
}

const char* match_name(int index) {
    return interpreter.matches.pool + interpreter.matches.offsets[index];
}

// Fills the match table with the entries of set that its pattern matches,
// sorted by name. Says "Too many files" and returns false when they do not
// all fit.
bool collect_matches(const file_set& set, entry_kind kind) {
    match_table& table = interpreter.matches;
    table.count = 0;
    table.used = 0;
    table.overflow = false;
    const int directory = set.directory.get();
    if (!set.whole_directory && !has_wildcards(set.pattern)) {
        if (entry_accepted(directory, set.pattern, kind)) add_match(set.pattern);
        return true;
    }
    ::lseek(directory, 0, SEEK_SET);
    for (;;) {
        const ssize_t got = ::getdents64(directory, interpreter.directory_entries,
                                         sizeof interpreter.directory_entries);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t offset = 0; offset < got;) {
            const auto* entry =
                reinterpret_cast<const dirent64*>(interpreter.directory_entries + offset);
            offset += entry->d_reclen;
            if (match_wildcard(set.pattern, entry->d_name) &&
                entry_accepted(directory, entry->d_name, kind))
                add_match(entry->d_name);
        }
    }
    if (table.overflow) {
        say("Too many files");
        return false;
    }
    std::sort(table.offsets, table.offsets + table.count, [](std::int32_t a, std::int32_t b) {
        const char* x = interpreter.matches.pool + a;
        const char* y = interpreter.matches.pool + b;
        const int order = compare_ignoring_case(x, y);
        return order != 0 ? order < 0 : std::strcmp(x, y) < 0;
    });
    return true;
}

// directory + "/" + name, or name alone in the current directory.
void join_path(const char* directory, const char* name, char* joined) {
    if (std::strcmp(directory, ".") == 0) {
        std::snprintf(joined, joined_size, "%s", name);
    } else {
        const std::size_t length = std::strlen(directory);
        const bool has_slash = length > 0 && directory[length - 1] == '/';
        std::snprintf(joined, joined_size, "%s%s%s", directory, has_slash ? "" : "/", name);
    }
}

// Reports the first switch not among the known letters (lower case).
bool switches_known(const char* known) {
    const parsed_command& command = interpreter.command;
    for (int i = 0; i < command.switch_count; ++i) {
        const char* text = word(command.switches[i]);
        if (std::strchr(known, lower(text[1])) == nullptr) {
            say_named("Invalid switch - ", text);
            return false;
        }
    }
    return true;
}

// Reports a name count outside fewest to most, and the first unknown switch.
bool arguments_fit(int fewest, int most, const char* known_switches) {
    const int count = interpreter.command.name_count;
    if (!switches_known(known_switches)) return false;
    if (count < fewest) {
        say("Required parameter missing");
        return false;
    }
    if (count > most) {
        say("Too many parameters");
        return false;
    }
    return true;
}

// ---- DIR ---------------------------------------------------------------------

// 1234567 as "1,234,567".
void group_digits(unsigned long long number, char* text) {
    char reversed[32];
    int length = 0;
    int digits = 0;
    do {
        if (digits > 0 && digits % 3 == 0) reversed[length++] = ',';
        reversed[length++] = static_cast<char>('0' + number % 10);
        number /= 10;
        ++digits;
    } while (number != 0);
    for (int i = 0; i < length; ++i)
        text[i] = reversed[length - 1 - i];
    text[length] = '\0';
}

void list_entry(int directory, const char* name, long long& files, long long& directories,
                unsigned long long& bytes) {
    struct stat status;
    if (::fstatat(directory, name, &status, 0) != 0 &&
        ::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return;  // gone since the directory was read
    struct tm when = {};
    const time_t seconds = status.st_mtime;
    localtime_r(&seconds, &when);
    char size[32];
    const bool is_directory = S_ISDIR(status.st_mode);
    if (is_directory) {
        std::snprintf(size, sizeof size, "%-14s", "<DIR>");
        ++directories;
    } else {
        char digits[32];
        group_digits(static_cast<unsigned long long>(status.st_size), digits);
        std::snprintf(size, sizeof size, "%14s", digits);
        ++files;
        bytes += static_cast<unsigned long long>(status.st_size);
    }
    char line[64 + name_size];
    std::snprintf(line, sizeof line, "%02d-%02d-%04d  %02d:%02d  %s %s", when.tm_mon + 1,
                  when.tm_mday, when.tm_year + 1900, when.tm_hour, when.tm_min, size, name);
    out_line(line);
}

bool list_directory() {
    const parsed_command& command = interpreter.command;
    if (!arguments_fit(0, 1, "p")) return false;
    char path[path_size];
    to_path(command.name_count == 1 ? name_argument(0) : ".", path, path_size);
    file_set set;
    if (open_file_set(path, true, true, set) != 0) {
        say("File not found");
        return false;
    }
    interpreter.paging = command.switch_count > 0 && interpreter.output.kind == output_kind::screen;
    if (::realpath(set.directory_path, interpreter.full_path) == nullptr)
        std::snprintf(interpreter.full_path, sizeof interpreter.full_path, "%s",
                      set.directory_path);
    char header[PATH_MAX + 16];
    std::snprintf(header, sizeof header, " Directory of %s", interpreter.full_path);
    out_line(header);
    out_line("");
    if (!collect_matches(set, entry_kind::any)) return false;
    if (interpreter.matches.count == 0) {
        say("File not found");
        return false;
    }
    long long files = 0;
    long long directories = 0;
    unsigned long long bytes = 0;
    for (int i = 0; i < interpreter.matches.count && !interpreter.stopped; ++i)
        list_entry(set.directory.get(), match_name(i), files, directories, bytes);
    if (interpreter.stopped) return true;
    struct statvfs disk;
    const unsigned long long free_bytes =
        ::fstatvfs(set.directory.get(), &disk) == 0
            ? static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize
            : 0;
    char digits[32];
    char line[96];
    group_digits(bytes, digits);
    std::snprintf(line, sizeof line, "%9lld file(s) %14s bytes", files, digits);
    out_line(line);
    group_digits(free_bytes, digits);
    std::snprintf(line, sizeof line, "%9lld dir(s)  %14s bytes free", directories, digits);
    out_line(line);
    return true;
}

// ---- COPY ----------------------------------------------------------------------

enum class answer : std::uint8_t { yes, no, all, stop };

answer ask_overwrite(const char* name) {
    for (;;) {
        screen_text("Overwrite ");
        screen_shown(name);
        screen_text(" (Yes/No/All)? ");
        const int key = read_answer();
        if (key < 0) {
            screen_text("\n");
            return answer::stop;
        }
        const char letter = lower(static_cast<char>(key));
        if (letter == 'y' || letter == 'n' || letter == 'a') {
            echo_answer(key);
            return letter == 'y' ? answer::yes : letter == 'n' ? answer::no : answer::all;
        }
        screen_text("\n");
    }
}

void report_copied(int count) {
    char line[48];
    std::snprintf(line, sizeof line, "%9d file(s) copied", count);
    out_line(line);
}

// Where one copy's bytes go.
struct destination {
    descriptor own_directory;  // opened when a link leads elsewhere
    int directory;
    char name[name_size];
    bool direct;  // a device: written into as it is, there is nothing to replace
};

// Decides where a copy to name in directory goes. A link to a file leads to
// that file, so that the link stays a link; a device is written into;
// anything else but a plain file cannot be a target. Returns 0 or an errno.
int find_destination(int directory, const char* directory_path, const char* name,
                     destination& target) {
    target.directory = directory;
    target.direct = false;
    std::snprintf(target.name, sizeof target.name, "%s", name);
    struct stat status;
    if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (S_ISLNK(status.st_mode)) {
        // A link that leads nowhere is replaced like a missing file.
        if (::fstatat(directory, name, &status, 0) != 0) return 0;
        if (S_ISCHR(status.st_mode)) {
            target.direct = true;
            return 0;
        }
        if (!S_ISREG(status.st_mode)) return EACCES;
        char joined[joined_size];
        join_path(directory_path, name, joined);
        if (::realpath(joined, interpreter.full_path) == nullptr) return errno;
        char linked_directory[PATH_MAX];
        char linked_name[PATH_MAX];
        split_path(interpreter.full_path, linked_directory, linked_name);
        if (std::strlen(linked_name) >= sizeof target.name) return ENAMETOOLONG;
        std::strcpy(target.name, linked_name);
        target.own_directory.reset(::open(linked_directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (target.own_directory.get() < 0) return errno;
        target.directory = target.own_directory.get();
        return 0;
    }
    if (S_ISCHR(status.st_mode)) {
        target.direct = true;
        return 0;
    }
    return S_ISREG(status.st_mode) ? 0 : EACCES;
}

int copy_bytes(int from, int to) {
    for (;;) {
        const ssize_t got = ::read(from, interpreter.copy_buffer, sizeof interpreter.copy_buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return 0;
        for (ssize_t done = 0; done < got;) {
            const ssize_t wrote =
                ::write(to, interpreter.copy_buffer + done, static_cast<std::size_t>(got - done));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote < 0) return errno;
            done += wrote;
        }
    }
}

// A new, hidden file beside the target; its name goes into name.
int create_temporary(int directory, char* name, std::size_t size) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::snprintf(name, size, ".mq-copy-%d-%u", static_cast<int>(::getpid()), ++counter);
        const int fd = ::openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Copies one file. The bytes go to a temporary file in the target's
// directory, which is flushed and then renamed over the target, so a copy
// that fails leaves the target as it was. Returns 0 or an errno.
int copy_file(int source_directory, const char* source_name, destination& target) {
    descriptor source(::openat(source_directory, source_name, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (source.get() < 0) return errno;
    struct stat status;
    if (::fstat(source.get(), &status) != 0) return errno;
    if (!S_ISREG(status.st_mode)) return EACCES;
    if (target.direct) {
        descriptor device(::openat(target.directory, target.name, O_WRONLY | O_CLOEXEC | O_NOCTTY));
        if (device.get() < 0) return errno;
        return copy_bytes(source.get(), device.get());
    }
    char temporary[64];
    descriptor copy(create_temporary(target.directory, temporary, sizeof temporary));
    if (copy.get() < 0) return errno;
    int error = copy_bytes(source.get(), copy.get());
    if (error == 0 && ::fsync(copy.get()) != 0) error = errno;
    if (error == 0) {
        // The copy gets the source's permissions as a new file would, and
        // keeps its times; a file system that refuses them still has the bytes.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        (void)::fchmod(copy.get(), status.st_mode & 0777 & ~mask);
        const timespec times[2] = {status.st_atim, status.st_mtim};
        (void)::futimens(copy.get(), times);
    }
    if (::close(copy.release()) != 0 && error == 0) error = errno;
    if (error == 0 && ::renameat(target.directory, temporary, target.directory, target.name) != 0)
        error = errno;
    if (error != 0) {
        ::unlinkat(target.directory, temporary, 0);
        return error;
    }
    ::fsync(target.directory);
    return 0;
}

bool same_file(int directory_a, const char* a, int directory_b, const char* b) {
    struct stat x;
    struct stat y;
    return ::fstatat(directory_a, a, &x, 0) == 0 && ::fstatat(directory_b, b, &y, 0) == 0 &&
           x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

bool exists(int directory, const char* name) {
    struct stat status;
    return ::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) == 0;
}

bool copy_files() {
    const parsed_command& command = interpreter.command;
    if (!arguments_fit(1, 2, "")) return false;
    const char* source_word = name_argument(0);
    char source_path[path_size];
    char target_path[path_size];
    to_path(source_word, source_path, path_size);
    to_path(command.name_count == 2 ? name_argument(1) : ".", target_path, path_size);

    // The source first: the target is not touched before its files are known.
    file_set source;
    if (open_file_set(source_path, true, true, source) == 0 &&
        !collect_matches(source, entry_kind::regular_file))
        return false;
    if (source.directory.get() < 0 || interpreter.matches.count == 0) {
        say_named("File not found - ", source_word);
        report_copied(0);
        return false;
    }

    file_set target;
    struct stat status;
    const bool into_directory = ::stat(target_path, &status) == 0 && S_ISDIR(status.st_mode);
    if (into_directory) {
        std::strcpy(target.directory_path, target_path);
        target.pattern[0] = '\0';
        target.directory.reset(::open(target_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    } else {
        split_path(target_path, target.directory_path, target.pattern);
        target.directory.reset(::open(target.directory_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (target.directory.get() < 0) {
        say(error_message(errno));
        report_copied(0);
        return false;
    }

    int copied = 0;
    bool overwrite_all = false;
    bool succeeded = true;
    for (int i = 0; i < interpreter.matches.count; ++i) {
        const char* source_name = match_name(i);
        char built[name_size];
        const char* target_name = target.pattern;
        if (into_directory) {
            target_name = source_name;
        } else if (has_wildcards(target.pattern)) {
            if (!build_target_name(target.pattern, source_name, built, name_size)) {
                say("Invalid parameter");
                succeeded = false;
                break;
            }
            target_name = built;
        }
        if (same_file(source.directory.get(), source_name, target.directory.get(), target_name)) {
            say("File cannot be copied onto itself");
            succeeded = false;
            break;
        }
        destination where;
        int error =
            find_destination(target.directory.get(), target.directory_path, target_name, where);
        if (error == 0 && !overwrite_all && exists(target.directory.get(), target_name)) {
            char shown[joined_size];
            join_path(target.directory_path, target_name, shown);
            const answer reply = ask_overwrite(shown);
            if (reply == answer::stop) {
                succeeded = false;
                break;
            }
            if (reply == answer::no) continue;
            overwrite_all = reply == answer::all;
        }
        if (error == 0) error = copy_file(source.directory.get(), source_name, where);
        if (error != 0) {
            say(error_message(error));
            succeeded = false;
            break;
        }
        ++copied;
    }
    report_copied(copied);
    return succeeded;
}

// ---- DEL -------------------------------------------------------------------------

answer confirm_delete_all() {
    say("All files in directory will be deleted!");
    for (;;) {
        screen_text("Are you sure (Y/N)?");
        const int key = read_answer();
        if (key < 0) {
            screen_text("\n");
            return answer::stop;
        }
        const char letter = lower(static_cast<char>(key));
        if (letter == 'y' || letter == 'n') {
            echo_answer(key);
            return letter == 'y' ? answer::yes : answer::no;
        }
        screen_text("\n");
    }
}

bool delete_files() {
    if (!arguments_fit(1, 1, "")) return false;
    char path[path_size];
    to_path(name_argument(0), path, path_size);
    // A link is never followed: deleting it removes the link itself.
    file_set set;
    if (open_file_set(path, true, false, set) != 0) {
        say("File not found");
        return false;
    }
    const bool everything = set.whole_directory || std::strcmp(set.pattern, "*") == 0 ||
                            std::strcmp(set.pattern, "*.*") == 0;
    if (everything) {
        const answer reply = confirm_delete_all();
        if (reply == answer::stop) return false;
        if (reply == answer::no) return true;
    }
    if (!collect_matches(set, entry_kind::not_directory)) return false;
    if (interpreter.matches.count == 0) {
        say("File not found");
        return false;
    }
    bool succeeded = true;
    const int directory = set.directory.get();
    for (int i = 0; i < interpreter.matches.count; ++i) {
        const char* name = match_name(i);
        struct stat status;
        if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // A file nobody may write to is read-only: it is kept.
        if (!S_ISLNK(status.st_mode) && (status.st_mode & 0222) == 0) {
            say("Access denied");
            succeeded = false;
            continue;
        }
        if (::unlinkat(directory, name, 0) != 0) {
            say(error_message(errno));
            succeeded = false;
        }
    }
    return succeeded;
}

// ---- REN -------------------------------------------------------------------------

// Renames without ever replacing an existing name. Where the file system
// cannot refuse a replacement itself, a hard link to the new name (which
// fails when the name exists) and the removal of the old name do the same.
int rename_no_replace(int directory, const char* from, const char* to) {
    if (::renameat2(directory, from, directory, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::linkat(directory, from, directory, to, 0) != 0) return errno;
    return ::unlinkat(directory, from, 0) == 0 ? 0 : errno;
}

bool rename_files() {
    if (!arguments_fit(2, 2, "")) return false;
    const char* new_name = name_argument(1);
    if (std::strpbrk(new_name, "/\\") != nullptr || has_drive(new_name)) {
        say("Invalid parameter");
        return false;
    }
    char path[path_size];
    to_path(name_argument(0), path, path_size);
    file_set set;
    if (open_file_set(path, false, false, set) == 0 &&
        !collect_matches(set, entry_kind::not_directory))
        return false;
    if (set.directory.get() < 0 || interpreter.matches.count == 0) {
        say("Duplicate file name or file not found");
        return false;
    }
    bool succeeded = true;
    for (int i = 0; i < interpreter.matches.count; ++i) {
        const char* old_name = match_name(i);
        char built[name_size];
        const char* target_name = new_name;
        if (has_wildcards(new_name)) {
            if (!build_target_name(new_name, old_name, built, name_size)) {
                say("Invalid parameter");
                succeeded = false;
                continue;
            }
            target_name = built;
        }
        const int error = rename_no_replace(set.directory.get(), old_name, target_name);
        if (error != 0) {
            say(error == EEXIST ? "Duplicate file name or file not found" : error_message(error));
            succeeded = false;
        }
    }
    return succeeded;
}

}  // namespace

// ---- One command line ---------------------------------------------------------

bool run_command(const char* command_line) {
    interpreter.screen_used = false;
    interpreter.paging = false;
    interpreter.stopped = false;
    interpreter.page_rows = 0;
    switch (parse_command_line(command_line, interpreter.command)) {
        case parse_status::blank:
            return true;
        case parse_status::syntax_error:
        case parse_status::too_long:
            say("Syntax error");
            return false;
        case parse_status::ok:
            break;
    }
    const char* verb = word(interpreter.command.command);
    bool (*action)() = nullptr;
    if (same_ignoring_case(verb, "dir")) action = list_directory;
    if (same_ignoring_case(verb, "copy")) action = copy_files;
    if (same_ignoring_case(verb, "del") || same_ignoring_case(verb, "erase")) action = delete_files;
    if (same_ignoring_case(verb, "ren") || same_ignoring_case(verb, "rename"))
        action = rename_files;
    if (action == nullptr) {
        say("Bad command or file name");
        return false;
    }
    if (!open_output()) return false;
    const bool succeeded = action();
    return close_output() && succeeded;
}

}  // namespace mq::diskmgr

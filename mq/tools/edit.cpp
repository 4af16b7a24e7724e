// mq edit: a program file edited in the user's own editor. The program goes
// to a private temporary copy as UTF-8 with LF line ends; after the editor
// the text is checked, converted back to code page 437 with CR LF, and
// replaces the file in one step, keeping its mode.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "mq/child_process.h"
#include "mq/tools.h"
#include "quil/program_reader.h"
#include "toolkit/cp437.h"
#include "toolkit/descriptor.h"
#include "toolkit/new_file.h"
#include "toolkit/terminal_modes.h"

namespace mq::tools {
namespace {

constexpr char what_now[] = "What now? (e)dit again, (d)iscard, (s)ave anyway";

// The program as the user edits it: one UTF-8 line per file line, each
// ending in LF. A Ctrl-Z that ends the file, as DOS files often do, marks
// the end of the data and is no line of text: kept, it would come back as a
// line after the program that the check warns about.
std::string exported_text(std::string_view bytes) {
    while (!bytes.empty() && bytes.back() == '\x1a')
        bytes.remove_suffix(1);
    std::string text;
    for (const std::string& line : quil::text_lines(bytes))
        text += cp437_text_to_utf8(line) + "\n";
    return text;
}

// The edited text as program file bytes: code page 437, CR LF after every
// line. Control characters stay the bytes they are. On a character with no
// code page 437 form, or bytes that are not UTF-8, returns false and says
// where in problem, as "LINE:COLUMN: error: WHAT".
bool imported_bytes(std::string_view text, std::string& bytes, std::string& problem) {
    bytes.clear();
    long line = 1;
    long column = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead == '\n') {
            if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();  // the editor's CR LF
            bytes += "\r\n";
            ++line;
            column = 0;
            ++i;
            continue;
        }
        ++column;
        const auto where = [&] {
            return std::to_string(line) + ":" + std::to_string(column) + ": error: ";
        };
        char32_t code_point = 0;
        if (!next_code_point(text, i, code_point)) {
            problem = where() + "the text is not UTF-8";
            return false;
        }
        const int byte = code_point < 0x20 || code_point == 0x7F ? static_cast<int>(code_point)
                                                                 : unicode_to_cp437(code_point);
        if (byte < 0) {
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
            problem = where() + name + " has no code page 437 form";
            return false;
        }
        bytes += static_cast<char>(byte);
    }
    if (!bytes.empty() && bytes.back() != '\n') {
        if (bytes.back() == '\r') bytes.pop_back();
        bytes += "\r\n";
    }
    return true;
}

// Runs the editor command on path through the shell, the path as its own
// argument so that no character in it means anything to the shell. While
// the editor has the terminal, the keyboard's signals go to it alone.
// The terminal's modes come back as they were before the editor, so that an
// editor that ends in raw mode or without echo cannot spoil the question
// that may follow, or the shell after mq.
// Returns the editor's exit status, or -1 when it could not be run.
int run_editor(const char* editor, const char* path) {
    const std::string command = std::string(editor) + " \"$@\"";
    char* const arguments[] = {
        const_cast<char*>("sh"),   const_cast<char*>("-c"), const_cast<char*>(command.c_str()),
        const_cast<char*>(editor), const_cast<char*>(path), nullptr};
    posix_spawnattr_t attributes;
    init_child_attributes(attributes);
    terminal_modes modes;
    modes.save(STDIN_FILENO);
    int status = 0;
    const bool started = run_in_foreground("/bin/sh", nullptr, attributes, arguments, status);
    posix_spawnattr_destroy(&attributes);
    modes.restore();
    if (!started) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Where the private copy is, for a signal that ends mq while it exists:
// fixed buffers, since a handler may only read memory and call unlink.
char copy_path_for_signals[PATH_MAX];
char copy_folder_for_signals[PATH_MAX];
constexpr int cleanup_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
struct sigaction cleanup_saved[std::size(cleanup_signals)];

// Removes the private copy, then ends mq by the signal as it would have.
extern "C" void remove_copy_and_end(int signal_number) {
    unlink(copy_path_for_signals);
    rmdir(copy_folder_for_signals);
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

// The private folder and file the user edits; removed when done.
class edit_copy {
  public:
    bool make(const std::string& file_name, std::string& reason) {
        const char* base = std::getenv("TMPDIR");
        folder_ =
            std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/mq-edit-XXXXXX";
        if (mkdtemp(folder_.data()) == nullptr) {
            reason = folder_ + ": " + std::strerror(errno);
            folder_.clear();
            return false;
        }
        path_ = folder_ + "/" + file_name;
        if (path_.size() >= sizeof copy_path_for_signals) {
            reason = path_ + ": " + std::strerror(ENAMETOOLONG);
            return false;
        }
        // A hang-up, Ctrl-C or kill while the copy exists leaves nothing
        // behind in the temporary folder.
        std::memcpy(copy_path_for_signals, path_.c_str(), path_.size() + 1);
        std::memcpy(copy_folder_for_signals, folder_.c_str(), folder_.size() + 1);
        struct sigaction cleanup;
        std::memset(&cleanup, 0, sizeof cleanup);
        cleanup.sa_handler = remove_copy_and_end;
        sigemptyset(&cleanup.sa_mask);
        for (const int signal_number : cleanup_signals)
            sigaddset(&cleanup.sa_mask, signal_number);
        for (std::size_t i = 0; i < std::size(cleanup_signals); ++i)
            sigaction(cleanup_signals[i], &cleanup, &cleanup_saved[i]);
        watching_ = true;
        return true;
    }
    ~edit_copy() {
        if (!path_.empty()) unlink(path_.c_str());
        if (!folder_.empty()) rmdir(folder_.c_str());
        if (!watching_) return;
        for (std::size_t i = 0; i < std::size(cleanup_signals); ++i)
            sigaction(cleanup_signals[i], &cleanup_saved[i], nullptr);
    }
    const std::string& path() const { return path_; }

    bool write(std::string_view text) const {
        descriptor file(
            open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.get() < 0) return false;
        const int error = write_all(file.get(), text);
        if (error != 0) errno = error;
        return error == 0 && close(file.release()) == 0;
    }

  private:
    std::string folder_;
    std::string path_;
    bool watching_ = false;
};

// Replaces the file at target by bytes in one step: a new file beside it
// gets the bytes, the mode and the owner of the old file (old; nullptr for
// a new one) and reaches the disk before it takes the name.
bool replace_file(const std::string& target, std::string_view bytes, const struct stat* old,
                  mode_t mode, std::string& reason) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    const descriptor opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int directory = opened.get();
    if (directory < 0) {
        reason = std::strerror(errno);
        return false;
    }
    new_file file;
    int error = file.create(directory, ".mq-edit");
    if (error == 0) {
        // The owner stays too, where this process may give the file away.
        if (old != nullptr && (old->st_uid != geteuid() || old->st_gid != getegid())) {
            [[maybe_unused]] const int kept = fchown(file.fd(), old->st_uid, old->st_gid);
        }
        error = write_all(file.fd(), bytes);
        if (error == 0 && (fchmod(file.fd(), mode) != 0 || fsync(file.fd()) != 0)) error = errno;
    }
    if (error == 0) error = file.put_in_place(base.c_str(), old != nullptr);
    file.discard();
    // The new name lasts once the directory is on the disk too.
    if (error == 0) fsync(directory);
    if (error != 0) reason = std::strerror(error);
    return error == 0;
}

// Reads one line of the user's answer; false at the end of input.
bool read_answer(std::FILE* in, std::string& answer) {
    answer.clear();
    int c = 0;
    while ((c = std::fgetc(in)) != EOF && c != '\n')
        answer += static_cast<char>(c);
    return c != EOF || !answer.empty();
}

enum class choice : std::uint8_t { edit_again, discard, save };

choice ask_what_now(const edit_console& console, bool can_save) {
    if (console.in == nullptr) {
        std::fprintf(console.err, "mq: no terminal to ask what to do, so the edit is discarded\n");
        return choice::discard;
    }
    std::string answer;
    for (;;) {
        std::fprintf(console.out, "%s ", what_now);
        std::fflush(console.out);
        if (!read_answer(console.in, answer)) {
            std::fputc('\n', console.out);
            return choice::discard;
        }
        const std::size_t first = answer.find_first_not_of(" \t");
        const char letter = first == std::string::npos ? '\0' : answer[first];
        if (letter == 'e' || letter == 'E') return choice::edit_again;
        if (letter == 'd' || letter == 'D') return choice::discard;
        if (letter == 's' || letter == 'S') {
            if (can_save) return choice::save;
            std::fprintf(console.err,
                         "mq: the text cannot be saved until it has a code page 437 form\n");
        }
    }
}

}  // namespace

const char* chosen_editor() {
    for (const char* variable : {"VISUAL", "EDITOR"}) {
        const char* editor = std::getenv(variable);
        if (editor != nullptr && editor[0] != '\0') return editor;
    }
    return "vi";
}

int edit_command(const char* name, const char* editor, const edit_console& console) {
    std::string file;
    std::string reason;
    if (!program_file_name(name, file, reason)) {
        std::fprintf(console.err, "mq: %s\n", reason.c_str());
        return 2;
    }
    // A link is followed: the file it leads to is the one replaced.
    std::string target = file;
    struct stat status;
    const bool exists = lstat(file.c_str(), &status) == 0;
    if (exists && S_ISLNK(status.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(file.c_str(), resolved) != nullptr) target = resolved;
    }
    std::string bytes;
    mode_t mode = 0;
    if (exists && stat(target.c_str(), &status) != 0 && errno == ENOENT) {
        std::fprintf(console.err, "mq: %s: the link leads nowhere\n", file.c_str());
        return 2;
    }
    if (exists) {
        if (!quil::read_program_file(target.c_str(), bytes, reason)) {
            std::fprintf(console.err, "mq: %s: %s\n", file.c_str(), reason.c_str());
            return 2;
        }
        if ((status.st_mode & 0222) == 0) {
            std::fprintf(console.err, "mq: %s: the file is read-only\n", file.c_str());
            return 2;
        }
        mode = status.st_mode & 07777;
    } else if (errno != ENOENT) {
        std::fprintf(console.err, "mq: %s: %s\n", file.c_str(), std::strerror(errno));
        return 2;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    edit_copy copy;
    const std::string original = exported_text(bytes);
    if (!copy.make(file, reason) || !copy.write(original)) {
        std::fprintf(console.err, "mq: cannot make the copy to edit: %s\n",
                     reason.empty() ? std::strerror(errno) : reason.c_str());
        return 1;
    }
    for (;;) {
        const int editor_status = run_editor(editor, copy.path().c_str());
        if (editor_status != 0) {
            std::fprintf(console.err, "mq: the editor %s; %s is unchanged\n",
                         editor_status < 0 ? "could not be started" : "failed", file.c_str());
            return 1;
        }
        std::string edited;
        if (!quil::read_program_file(copy.path().c_str(), edited, reason)) {
            std::fprintf(console.err, "mq: %s: %s; %s is unchanged\n", copy.path().c_str(),
                         reason.c_str(), file.c_str());
            return 1;
        }
        if (edited == original) {
            std::fprintf(console.err, "mq: no changes; %s is unchanged\n", file.c_str());
            return 0;
        }
        std::string converted;
        std::string problem;
        const bool can_save = imported_bytes(edited, converted, problem);
        bool clean = can_save;
        if (!can_save) {
            std::fprintf(console.err, "%s:%s\n", file.c_str(), problem.c_str());
        } else {
            const std::vector<diagnostic> found = check_program(converted);
            write_diagnostics(console.err, file, found);
            clean = found.empty();
        }
        const choice next = clean ? choice::save : ask_what_now(console, can_save);
        if (next == choice::edit_again) continue;
        if (next == choice::discard) {
            std::fprintf(console.err, "mq: %s is unchanged\n", file.c_str());
            return 1;
        }
        if (!replace_file(target, converted, exists ? &status : nullptr, mode, reason)) {
            std::fprintf(console.err, "mq: cannot write %s: %s; it is unchanged\n", file.c_str(),
                         reason.c_str());
            return 1;
        }
        return 0;
    }
}

}  // namespace mq::tools

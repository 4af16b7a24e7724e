// mq edit: a program file edited in the user's own editor. The program goes
// to a private temporary copy as UTF-8 with LF line ends; after the editor
// the text is checked, converted back to code page 437 with CR LF, and
// replaces the file in one step, keeping its mode and owner. A file changed
// by someone else meanwhile is not replaced, and a text that cannot be
// written back is kept, never lost: in a file beside the program, or else
// in the private copy, whose place is then said.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "mq/child_process.h"
#include "mq/tools.h"
#include "quil/program_file.h"
#include "quil/program_reader.h"
#include "toolkit/cp437.h"
#include "toolkit/descriptor.h"
#include "toolkit/file_rules.h"
#include "toolkit/new_file.h"
#include "toolkit/terminal_modes.h"
#include "toolkit/utf8.h"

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
        if (!next_utf8(text, i, code_point)) {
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

// The folders of earlier mq edits whose process is gone, as a SIGKILL
// leaves them, are removed from the temporary folder: only a folder named
// "mq-edit-PID-XXXXXX" that is this user's own, with what lies directly in
// it. Nothing is followed through a link, and nothing deeper is removed.
void remove_leftover_copies(const std::string& temporary) {
    const descriptor folder(open(temporary.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return;
    DIR* listing = fdopendir(dup(folder.get()));
    if (listing == nullptr) return;
    while (const dirent* entry = readdir(listing)) {
        const pid_t owner = leftover_process(entry->d_name, "mq-edit");
        struct stat status;
        if (owner == 0 || owner == getpid() || !process_gone(owner)) continue;
        if (fstatat(folder.get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(status.st_mode) || status.st_uid != geteuid())
            continue;
        const descriptor left(
            openat(folder.get(), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (left.get() < 0) continue;
        if (DIR* inside = fdopendir(dup(left.get()))) {
            while (const dirent* file = readdir(inside)) {
                if (std::strcmp(file->d_name, ".") != 0 && std::strcmp(file->d_name, "..") != 0)
                    unlinkat(left.get(), file->d_name, 0);
            }
            closedir(inside);
        }
        unlinkat(folder.get(), entry->d_name, AT_REMOVEDIR);
    }
    closedir(listing);
}

// The folder that holds the private copies: $TMPDIR when absolute, else /tmp.
std::string temporary_folder() {
    const char* base = std::getenv("TMPDIR");
    return base != nullptr && base[0] == '/' ? base : "/tmp";
}

// The private folder and file the user edits; removed when done, unless
// kept because the text could not go anywhere else. The folder's name holds
// the process id, so that what a killed mq edit left is known by the next.
class edit_copy {
  public:
    bool make(const std::string& file_name, std::string& reason) {
        temporary_ = temporary_folder();
        folder_ = temporary_ + "/mq-edit-" + std::to_string(getpid()) + "-XXXXXX";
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
        if (!kept_) {
            if (!path_.empty()) unlink(path_.c_str());
            if (!folder_.empty()) rmdir(folder_.c_str());
        }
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

    // Keeps the copy, as the user last saved it, for good: its folder is
    // renamed out of the leftovers' pattern ("mq-edit-kept-XXXXXX"), so that
    // no later mq edit removes it. Returns where the copy now is.
    std::string keep() {
        kept_ = true;
        const std::string kept_folder =
            temporary_ + "/mq-edit-kept-" + folder_.substr(folder_.size() - 6);
        if (rename(folder_.c_str(), kept_folder.c_str()) != 0) return path_;
        folder_ = kept_folder;
        path_ = kept_folder + path_.substr(path_.rfind('/'));
        return path_;
    }

  private:
    std::string temporary_;
    std::string folder_;
    std::string path_;
    bool watching_ = false;
    bool kept_ = false;
};

// A file's folder and its name in it.
struct split_name {
    std::string folder;  // "." for a name without one
    std::string base;
    explicit split_name(const std::string& path) {
        const std::size_t slash = path.rfind('/');
        folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        base = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    // The path of another name in the same folder, as the user should read it.
    std::string beside(const std::string& name) const {
        return folder == "." ? name : folder == "/" ? "/" + name : folder + "/" + name;
    }
};

bool same_state(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The program file as it was when its text was exported to the editor.
struct exported_file {
    bool exists = false;
    struct stat status = {};
    std::string bytes;
};

// Whether target is still what was exported: nothing where there was
// nothing; else the same file (device and inode), of the same size and
// modification time, holding the same bytes. now gets its status.
bool unchanged_since_export(const std::string& target, const exported_file& was, struct stat& now,
                            bool& exists_now) {
    exists_now = lstat(target.c_str(), &now) == 0;
    if (exists_now && S_ISLNK(now.st_mode)) exists_now = stat(target.c_str(), &now) == 0;
    if (!was.exists) return !exists_now;
    const descriptor file(open_regular_file(AT_FDCWD, target.c_str()));
    if (file.get() < 0 || fstat(file.get(), &now) != 0 || !same_state(now, was.status))
        return false;
    std::string bytes;
    return read_all(file.get(), bytes, was.bytes.size()) == 0 && bytes == was.bytes;
}

// Makes a file of bytes beside the program, named from it with a tag
// ("car-edited.MQP", then "car-edited-2.MQP" and on while one is taken),
// whole or not at all. Returns 0 or an errno, the name made in made.
int make_beside(int directory, const std::string& base, const char* tag, std::string_view bytes,
                mode_t mode, std::string& made) {
    const std::string_view extension = quil::program_extension;
    std::string stem = base;
    std::string ending;
    if (stem.size() > extension.size() && stem.ends_with(extension)) {
        ending = extension;
        stem.resize(stem.size() - extension.size());
    }
    new_file file;
    int error = file.create(directory, ".mq-edit");
    if (error == 0) error = write_all(file.fd(), bytes);
    if (error == 0 && (fchmod(file.fd(), mode) != 0 || fsync(file.fd()) != 0)) error = errno;
    for (int number = 1; error == 0 && number < 100; ++number) {
        made = stem;
        made.append("-").append(tag);
        if (number > 1) made.append("-").append(std::to_string(number));
        made.append(ending);
        if (made.size() > NAME_MAX) return ENAMETOOLONG;
        error = file.put_in_place_if_free(made.c_str());
        if (error == 0) {
            fsync(directory);
            return 0;
        }
        if (error == EEXIST) error = 0;
    }
    return error != 0 ? error : EEXIST;
}

// Writes bytes over the file where it stands, from its start, and cuts it
// to their length; the room is reserved first. Returns 0 or an errno.
int overwrite(int fd, std::string_view bytes) {
    if (const int error = reserve_space(fd, static_cast<off_t>(bytes.size())); error != 0)
        return error;
    if (lseek(fd, 0, SEEK_SET) != 0) return errno;
    if (const int error = write_all(fd, bytes); error != 0) return error;
    if (ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || fsync(fd) != 0) return errno;
    return 0;
}

// Where a text went when it could not replace the file.
struct write_back_result {
    int error = 0;
    std::string reason;  // what went wrong, for the user
    std::string backup;  // a backup of the old text, left where the old text could not come back
};

// Rewrites the file where it stands, for a file with other names (which
// would keep the old text if a new file took this one's name) or one that
// a sticky folder keeps for its owner. A backup of the old bytes is made
// beside it first; after a failure the old bytes are written back and the
// backup removed, or, where even that fails, the backup stays and is named.
void rewrite_in_place(int directory, const split_name& name, std::string_view bytes,
                      write_back_result& result) {
    const descriptor file(open_regular_file(directory, name.base.c_str(), O_RDWR));
    std::string old;
    if (file.get() < 0 || (result.error = read_all(file.get(), old)) != 0) {
        if (result.error == 0) result.error = errno;
        return;
    }
    std::string backup;
    result.error = make_beside(directory, name.base, "backup", old, 0600, backup);
    if (result.error != 0) {
        result.reason = "no backup could be made beside it: ";
        return;
    }
    result.error = overwrite(file.get(), bytes);
    if (result.error != 0 && overwrite(file.get(), old) != 0) {
        result.backup = name.beside(backup);
        return;
    }
    unlinkat(directory, backup.c_str(), 0);
    fsync(directory);
}

// Writes bytes back to target: a new file beside it gets the bytes and the
// mode and owner of the file there now (now; nullptr when there is none),
// reaches the disk, then takes the name in one step. A file with other
// names, or one a sticky folder keeps for its owner, is rewritten where it
// stands instead. A file the user may not write is left alone.
write_back_result write_back(const std::string& target, std::string_view bytes,
                             const struct stat* now, mode_t mode) {
    write_back_result result;
    const split_name name(target);
    const descriptor opened(open(name.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int directory = opened.get();
    if (directory < 0) {
        result.error = errno;
        return result;
    }
    // What write-backs into this folder left when they were killed.
    new_file::remove_leftovers(directory, ".mq-edit");
    if (now != nullptr) {
        result.error = may_write(directory, name.base.c_str(), *now);
        if (result.error != 0) return result;
        if (S_ISREG(now->st_mode) && (now->st_nlink > 1 || kept_for_its_owner(directory, *now))) {
            rewrite_in_place(directory, name, bytes, result);
            return result;
        }
    }
    new_file file;
    int error = file.create(directory, ".mq-edit");
    if (error == 0) {
        // The owner stays too, where this process may give the file away.
        if (now != nullptr && (now->st_uid != geteuid() || now->st_gid != getegid())) {
            [[maybe_unused]] const int kept = fchown(file.fd(), now->st_uid, now->st_gid);
        }
        error = write_all(file.fd(), bytes);
        if (error == 0 && (fchmod(file.fd(), mode) != 0 || fsync(file.fd()) != 0)) error = errno;
    }
    int placing = 0;
    if (error == 0)
        error = placing = now != nullptr ? file.put_in_place(name.base.c_str(), true)
                                         : file.put_in_place_if_free(name.base.c_str());
    file.discard();
    // Root without the privilege to replace a file (a sticky folder) leaves
    // it to be rewritten where it stands. A folder that takes no new file
    // takes no backup either, so the failure stands.
    if (now != nullptr && S_ISREG(now->st_mode) && placing == EPERM) {
        rewrite_in_place(directory, name, bytes, result);
        return result;
    }
    // The new name lasts once the directory is on the disk too.
    if (error == 0) fsync(directory);
    result.error = error;
    return result;
}

// Reads one line of the user's answer; false at the end of input.
bool read_answer(std::FILE* in, std::string& answer) {
    answer.clear();
    int c = 0;
    while ((c = std::fgetc(in)) != EOF && c != '\n')
        answer += static_cast<char>(c);
    return c != EOF || !answer.empty();
}

// Asks question until an answer starts with one of letters (lower case);
// returns that letter, or 0 at the end of input.
char ask_letter(const edit_console& console, const char* question, std::string_view letters) {
    std::string answer;
    for (;;) {
        std::fprintf(console.out, "%s ", question);
        std::fflush(console.out);
        if (!read_answer(console.in, answer)) {
            std::fputc('\n', console.out);
            return 0;
        }
        const std::size_t first = answer.find_first_not_of(" \t");
        const char letter =
            first == std::string::npos
                ? '\0'
                : static_cast<char>(std::tolower(static_cast<unsigned char>(answer[first])));
        if (letter != '\0' && letters.find(letter) != std::string_view::npos) return letter;
    }
}

enum class choice : std::uint8_t { edit_again, discard, save };

choice ask_what_now(const edit_console& console, bool can_save) {
    if (console.in == nullptr) {
        std::fprintf(console.err, "mq: no terminal to ask what to do, so the edit is discarded\n");
        return choice::discard;
    }
    for (;;) {
        const char letter = ask_letter(console, what_now, "eds");
        if (letter == 'e') return choice::edit_again;
        if (letter == 0 || letter == 'd') return choice::discard;
        if (can_save) return choice::save;
        std::fprintf(console.err,
                     "mq: the text cannot be saved until it has a code page 437 form\n");
    }
}

constexpr char changed_question[] = "(k)eep your text beside it, or (r)eplace it anyway?";

// Keeps the user's text where it is not lost: beside the program file, or
// else in the private copy, kept for good. Returns where, as the user reads it.
std::string keep_text(const std::string& target, std::string_view bytes, mode_t mode,
                      edit_copy& copy) {
    const split_name name(target);
    const descriptor directory(open(name.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string made;
    if (directory.get() >= 0 &&
        make_beside(directory.get(), name.base, "edited", bytes, mode, made) == 0)
        return name.beside(made);
    return copy.keep();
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
    remove_leftover_copies(temporary_folder());
    // A link is followed: the file it leads to is the one replaced.
    std::string target = file;
    struct stat status;
    const bool exists = lstat(file.c_str(), &status) == 0;
    if (exists && S_ISLNK(status.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(file.c_str(), resolved) != nullptr) target = resolved;
    }
    exported_file exported;
    mode_t mode = 0;
    if (exists && stat(target.c_str(), &status) != 0 && errno == ENOENT) {
        std::fprintf(console.err, "mq: %s: the link leads nowhere\n", file.c_str());
        return 2;
    }
    if (exists) {
        exported.exists = true;
        exported.status = status;
        if (!quil::read_program_file(target.c_str(), exported.bytes, reason)) {
            std::fprintf(console.err, "mq: %s: %s\n", file.c_str(), reason.c_str());
            return 2;
        }
        if (read_only(status)) {
            std::fprintf(console.err, "mq: %s: the file is read-only\n", file.c_str());
            return 2;
        }
        if (may_write(AT_FDCWD, target.c_str(), status) != 0) {
            std::fprintf(console.err, "mq: %s: you may not write this file\n", file.c_str());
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
    const std::string original = exported_text(exported.bytes);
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
            const std::vector<diagnostic> found =
                unacknowledged(check_program(converted), console.err);
            write_diagnostics(console.err, file, found);
            clean = found.empty();
        }
        const choice next = clean ? choice::save : ask_what_now(console, can_save);
        if (next == choice::edit_again) continue;
        if (next == choice::discard) {
            std::fprintf(console.err, "mq: %s is unchanged\n", file.c_str());
            return 1;
        }

        // Someone else's change made while the editor ran is not overwritten
        // unless the user, asked at the terminal, says so.
        struct stat now;
        bool exists_now = false;
        if (!unchanged_since_export(target, exported, now, exists_now)) {
            std::fprintf(console.err, "mq: %s changed while it was being edited\n", file.c_str());
            if (console.in == nullptr || ask_letter(console, changed_question, "kr") != 'r') {
                const std::string kept = keep_text(target, converted, mode, copy);
                std::fprintf(console.err, "mq: %s is not replaced; your text is in %s\n",
                             file.c_str(), kept.c_str());
                return 1;
            }
        }
        if (exists_now) mode = now.st_mode & 07777;
        const write_back_result written =
            write_back(target, converted, exists_now ? &now : nullptr, mode);
        if (written.error != 0) {
            const std::string kept = keep_text(target, converted, mode, copy);
            std::fprintf(console.err, "mq: cannot write %s: %s%s; your text is in %s\n",
                         file.c_str(), written.reason.c_str(), std::strerror(written.error),
                         kept.c_str());
            if (!written.backup.empty()) {
                std::fprintf(console.err, "mq: the old text of %s is in %s\n", file.c_str(),
                             written.backup.c_str());
            }
            return 1;
        }
        return 0;
    }
}

}  // namespace mq::tools

// What a signal that ends mq does while the private copy exists: before the
// user has had the editor, or once the text is safe elsewhere, the copy is
// removed; in between it may hold the only copy of the user's work (the
// text saved, the editor's swap file), so its folder is kept for good, out
// of the leftovers' pattern, and its place said. Either way mq then ends by
// the signal, as it would have.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <iterator>

#include "edit.h"
#include "toolkit/new_file.h"

namespace mq::tools::editing {
namespace {

// Where the private copy is and where it is kept: fixed buffers, since a
// handler may only read memory and make system calls.
char copy_path[PATH_MAX];
char copy_folder[PATH_MAX];
char kept_path[PATH_MAX];
char kept_folder[PATH_MAX];
int folder_lock = -1;  // the folder's descriptor, which holds its lock
volatile sig_atomic_t keeping = 0;

constexpr int watched_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr const char* signal_names[] = {"SIGHUP", "SIGINT", "SIGQUIT", "SIGTERM"};
struct sigaction saved_actions[std::size(watched_signals)];

// Appends text to line at length, within size; returns the new length.
std::size_t append(char* line, std::size_t length, std::size_t size, const char* text) {
    for (; *text != '\0' && length < size; ++text)
        line[length++] = *text;
    return length;
}

// Says on standard error where the text is, as far as standard error takes it.
void say_kept(int signal_number, const char* where) {
    const char* name = "a signal";
    for (std::size_t i = 0; i < std::size(watched_signals); ++i) {
        if (watched_signals[i] == signal_number) name = signal_names[i];
    }
    char line[PATH_MAX + 64];
    std::size_t length = append(line, 0, sizeof line, "mq: ended by ");
    length = append(line, length, sizeof line, name);
    length = append(line, length, sizeof line, "; your text is in ");
    length = append(line, length, sizeof line, where);
    length = append(line, length, sizeof line, "\n");
    for (std::size_t sent = 0; sent < length;) {
        const ssize_t wrote = ::write(STDERR_FILENO, line + sent, length - sent);
        if (wrote <= 0) break;
        sent += static_cast<std::size_t>(wrote);
    }
}

extern "C" void end_by_signal(int signal_number) {
    if (keeping) {
        const bool kept =
            ::renameat2(AT_FDCWD, copy_folder, AT_FDCWD, kept_folder, RENAME_NOREPLACE) == 0;
        // Left under its own name, it is no longer work that a later mq
        // edit may take for abandoned.
        if (!kept) drop_work_mark(folder_lock);
        say_kept(signal_number, kept ? kept_path : copy_path);
    } else {
        ::unlink(copy_path);
        ::rmdir(copy_folder);
    }
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

bool copy_into(char (&buffer)[PATH_MAX], const std::string& text) {
    if (text.size() >= sizeof buffer) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

bool watch_signals(const std::string& path, const std::string& folder, int lock,
                   const std::string& kept_as) {
    const std::string kept = kept_as + path.substr(folder.size());
    if (!copy_into(copy_path, path) || !copy_into(copy_folder, folder) ||
        !copy_into(kept_folder, kept_as) || !copy_into(kept_path, kept))
        return false;
    folder_lock = lock;
    keeping = 0;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = end_by_signal;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : watched_signals)
        sigaddset(&action.sa_mask, signal_number);
    for (std::size_t i = 0; i < std::size(watched_signals); ++i)
        sigaction(watched_signals[i], &action, &saved_actions[i]);
    return true;
}

void keep_on_signals(bool keep) {
    keeping = keep ? 1 : 0;
}

void stop_watching_signals() {
    keeping = 0;
    for (std::size_t i = 0; i < std::size(watched_signals); ++i)
        sigaction(watched_signals[i], &saved_actions[i], nullptr);
}

signals_held::signals_held() {
    sigset_t watched;
    sigemptyset(&watched);
    for (const int signal_number : watched_signals)
        sigaddset(&watched, signal_number);
    sigprocmask(SIG_BLOCK, &watched, &before_);
}

signals_held::~signals_held() {
    sigprocmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace mq::tools::editing

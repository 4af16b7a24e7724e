// The private copy the user edits: a folder of its own in the temporary
// folder, held as work while mq edit (or its editor) lives, and what
// earlier mq edits that were killed left there.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "edit.h"
#include "toolkit/descriptor.h"
#include "toolkit/file_rules.h"
#include "toolkit/new_file.h"

namespace mq::tools::editing {
namespace {

// Removes the files directly in the folder open on fd.
void remove_files_in(int fd) {
    DIR* inside = fdopendir(dup(fd));
    if (inside == nullptr) return;
    while (const dirent* file = readdir(inside)) {
        if (std::strcmp(file->d_name, ".") != 0 && std::strcmp(file->d_name, "..") != 0)
            unlinkat(fd, file->d_name, 0);
    }
    closedir(inside);
}

}  // namespace

std::string temporary_folder() {
    const char* base = std::getenv("TMPDIR");
    return base != nullptr && base[0] == '/' ? base : "/tmp";
}

void remove_leftover_copies(const std::string& temporary) {
    const descriptor folder(open(temporary.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return;
    DIR* listing = fdopendir(dup(folder.get()));
    if (listing == nullptr) return;
    while (const dirent* entry = readdir(listing)) {
        if (leftover_process(entry->d_name, "mq-edit") == 0) continue;
        const descriptor left(open_abandoned(folder.get(), entry->d_name, S_IFDIR));
        if (left.get() < 0) continue;
        remove_files_in(left.get());
        unlinkat(folder.get(), entry->d_name, AT_REMOVEDIR);
    }
    closedir(listing);
}

bool edit_copy::make(const std::string& file_name, std::string& reason) {
    temporary_ = temporary_folder();
    folder_ = temporary_ + "/mq-edit-" + std::to_string(getpid()) + "-XXXXXX";
    if (mkdtemp(folder_.data()) == nullptr) {
        reason = folder_ + ": " + std::strerror(errno);
        folder_.clear();
        return false;
    }
    // Not closed on exec: the editor holds the folder too. A folder that
    // cannot be held is left unmarked, never to be taken for abandoned.
    lock_ = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (lock_ >= 0) (void)hold_as_work(lock_, folder_.substr(folder_.rfind('/') + 1).c_str());
    path_ = folder_ + "/" + file_name;
    // A hang-up, Ctrl-C or kill while the copy exists leaves nothing
    // behind in the temporary folder but what the user may need.
    const std::string kept_as = temporary_ + "/mq-edit-kept-" + folder_.substr(folder_.size() - 6);
    if (!watch_signals(path_, folder_, lock_, kept_as)) {
        reason = path_ + ": " + std::strerror(ENAMETOOLONG);
        return false;
    }
    watching_ = true;
    return true;
}

edit_copy::~edit_copy() {
    if (watching_) stop_watching_signals();
    if (!kept_) {
        if (!path_.empty()) unlink(path_.c_str());
        if (!folder_.empty()) rmdir(folder_.c_str());
    }
    if (lock_ >= 0) close(lock_);
}

bool edit_copy::write(std::string_view text) const {
    descriptor file(
        open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) return false;
    const int error = write_all(file.get(), text);
    if (error != 0) errno = error;
    return error == 0 && close(file.release()) == 0;
}

std::string edit_copy::keep() {
    // No signal between the rename and the end of watching: either would
    // otherwise act on a folder that the other has moved.
    const signals_held held;
    kept_ = true;
    if (watching_) stop_watching_signals();
    watching_ = false;
    const std::string kept_folder =
        temporary_ + "/mq-edit-kept-" + folder_.substr(folder_.size() - 6);
    if (renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD, kept_folder.c_str(), RENAME_NOREPLACE) !=
        0) {
        // Left under its own name, it is no longer work to be taken for abandoned.
        drop_work_mark(lock_);
        return path_;
    }
    drop_work_mark(lock_);
    folder_ = kept_folder;
    path_ = kept_folder + path_.substr(path_.rfind('/'));
    return path_;
}

}  // namespace mq::tools::editing

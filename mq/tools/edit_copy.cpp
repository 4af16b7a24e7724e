// The private copy the user edits: a folder of its own in the temporary
// folder, and what earlier mq edits left there.
#include <dirent.h>
#include <fcntl.h>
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

namespace mq::tools::editing {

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

bool edit_copy::make(const std::string& file_name, std::string& reason) {
    temporary_ = temporary_folder();
    folder_ = temporary_ + "/mq-edit-" + std::to_string(getpid()) + "-XXXXXX";
    if (mkdtemp(folder_.data()) == nullptr) {
        reason = folder_ + ": " + std::strerror(errno);
        folder_.clear();
        return false;
    }
    path_ = folder_ + "/" + file_name;
    // A hang-up, Ctrl-C or kill while the copy exists leaves nothing
    // behind in the temporary folder.
    if (!watch_signals(path_, folder_)) {
        reason = path_ + ": " + std::strerror(ENAMETOOLONG);
        return false;
    }
    watching_ = true;
    return true;
}

edit_copy::~edit_copy() {
    if (!kept_) {
        if (!path_.empty()) unlink(path_.c_str());
        if (!folder_.empty()) rmdir(folder_.c_str());
    }
    if (watching_) stop_watching_signals();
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
    kept_ = true;
    const std::string kept_folder =
        temporary_ + "/mq-edit-kept-" + folder_.substr(folder_.size() - 6);
    if (rename(folder_.c_str(), kept_folder.c_str()) != 0) return path_;
    folder_ = kept_folder;
    path_ = kept_folder + path_.substr(path_.rfind('/'));
    return path_;
}

}  // namespace mq::tools::editing

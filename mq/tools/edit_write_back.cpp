// The edited text back in the program file: replaced whole in one step,
// or rewritten where it stands where a new file may not take its name, and
// never over a change made while the editor ran.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "edit.h"
#include "quil/program_file.h"
#include "toolkit/descriptor.h"
#include "toolkit/file_rules.h"
#include "toolkit/new_file.h"

namespace mq::tools::editing {
namespace {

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

// Rewrites the file where it stands, for a file with other names (which
// would keep the old text if a new file took this one's name) or one that
// a sticky folder keeps for its owner. A backup of the old bytes is made
// beside it first; after a failure the old bytes are written back and the
// backup removed, or, where even that fails, the backup stays and is named,
// as it is where it cannot be removed.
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
    // A backup that cannot be removed stays, and is named.
    if (unlinkat(directory, backup.c_str(), 0) != 0) result.backup = name.beside(backup);
    fsync(directory);
}

}  // namespace

void remove_leftover_write_backs(const std::string& target) {
    const descriptor directory(
        open(split_name(target).folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) new_file::remove_leftovers(directory.get(), ".mq-edit");
}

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

}  // namespace mq::tools::editing

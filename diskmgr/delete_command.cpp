// DEL: removes the files a name stands for, after a question when they are
// every file of a directory. Only files and links to files are removed: a
// directory, a link to one, a device and anything else stay, a link goes
// without what it names, and a file nobody may write to is kept.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "diskmgr/naming.h"
#include "output.h"
#include "scan.h"
#include "toolkit/descriptor.h"
#include "toolkit/new_file.h"

namespace mq::diskmgr {

namespace {

// Whether the matches are every file the folder holds that a wildcard can
// reach (names starting with a dot are out of reach), however the pattern
// is spelt: "*", "**", "?*", "*.**" and the like, or a pattern that happens
// to match each of the folder's files.
bool takes_every_file(const file_set& set) {
    if (set.whole_directory || std::strcmp(set.pattern, "*") == 0) return true;
    if (!has_wildcards(set.pattern)) return false;
    std::size_t all = 0;
    // A folder that cannot be read again counts as taken whole, so that the
    // question is asked rather than left out.
    if (count_matches(set, "*", entry_kind::regular_file, all) != 0) return true;
    return match_count() >= all;
}

// The hidden names entries are moved to on their way out.
constexpr char aside_prefix[] = ".mq-del";

bool same_entry(const struct stat& status, const entry_identity& decided) {
    return status.st_dev == decided.device && status.st_ino == decided.inode &&
           (decided.is_link ? S_ISLNK(status.st_mode) : S_ISREG(status.st_mode));
}

// Moves from to to in directory, never over an entry that is there. Where
// the file system cannot refuse to replace, a look first stands in for it.
int move_without_replacing(int directory, const char* from, const char* to) {
    if (::renameat2(directory, from, directory, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    struct stat status;
    if (::fstatat(directory, to, &status, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return ::renameat(directory, from, directory, to) == 0 ? 0 : errno;
}

// Removes the entry that name holds when it is still the one decided on (the
// file or link matched before anything was removed) and may go. Looking at a
// name and then removing it would remove whatever was put there in between:
// the entry is moved to a private name in the same folder first, and what
// was moved is what is looked at, then removed or moved back. Returns 0 when
// the entry is gone or was not the one decided on (left as it is, as a name
// gone since it was matched is), EACCES for a file nobody may write to, or
// the errno of a failed call.
int remove_decided(int directory, const char* name, const entry_identity& decided) {
    struct stat status;
    // Most often the look alone tells: gone, changed or read-only, and
    // nothing is moved at all.
    if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !same_entry(status, decided))
        return 0;
    if (!decided.is_link && read_only(status)) return EACCES;
    // Named as new_file names its hidden files, so that what a process
    // killed right here leaves is cleared as theirs are.
    static unsigned moves = 0;
    char aside[64];
    int moved = EEXIST;
    for (int attempt = 0; attempt < 16 && moved == EEXIST; ++attempt) {
        std::snprintf(aside, sizeof aside, "%s-%d-%u", aside_prefix, static_cast<int>(::getpid()),
                      ++moves);
        moved = move_without_replacing(directory, name, aside);
    }
    if (moved != 0) return moved == ENOENT ? 0 : moved;
    const bool moved_decided =
        ::fstatat(directory, aside, &status, AT_SYMLINK_NOFOLLOW) == 0 && same_entry(status, decided);
    // A file held and marked as this process's work while it has the hidden
    // name: a DEL killed before the removal leaves it for the next DEL here
    // to clear, and no DEL clears it while this one lives. A link takes no
    // mark; one left by a kill stays under its hidden name.
    const descriptor held(moved_decided && !decided.is_link
                              ? ::openat(directory, aside,
                                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)
                              : -1);
    struct stat opened;
    if (held.get() >= 0 && ::fstat(held.get(), &opened) == 0 && same_entry(opened, decided))
        (void)hold_as_work(held.get(), aside);
    int error = 0;
    if (moved_decided && (decided.is_link || !read_only(status))) {
        if (::unlinkat(directory, aside, 0) == 0) return 0;
        error = errno;
    } else if (moved_decided) {
        error = EACCES;
    }
    // Not to be removed, or it could not be: it goes back to its name,
    // no longer work of this process's.
    if (held.get() >= 0) drop_work_mark(held.get());
    const int back = move_without_replacing(directory, aside, name);
    return error != 0 ? error : back;
}

}  // namespace

bool delete_files(const disk_command& command) {
    if (*command.first_name == '\0') {
        say("Required parameter missing");
        return false;
    }
    char path[PATH_MAX];
    file_set set;
    // A link to a directory is taken as the directory it leads to, which
    // then stands for its files, as the directory's own name does.
    if (typed_path(command.first_name, path) != 0 || open_file_set(path, true, true, set) != 0) {
        say("File not found");
        return false;
    }
    // What a DEL killed half-way through a removal left in the folder goes
    // first.
    new_file::remove_leftovers(set.directory.get(), aside_prefix);
    const int error = collect_matches(set, entry_kind::regular_file);
    if (error != 0 || match_count() == 0) {
        say(error != 0 ? error_message(error) : "File not found");
        return false;
    }
    if (takes_every_file(set)) {
        say("All files in directory will be deleted!");
        const char reply = ask_letter("Are you sure (Y/N)?", "", "", "yn");
        if (reply == 0) return false;
        if (reply == 'n') return true;
    }
    // Every match was decided on when it was collected: a link that led to
    // a file then goes even once its file has gone before it.
    bool succeeded = true;
    const int directory = set.directory.get();
    for (std::size_t i = 0; i < match_count(); ++i) {
        if (const int failed = remove_decided(directory, match_name(i), match_identity(i));
            failed != 0) {
            say(error_message(failed));
            succeeded = false;
        }
    }
    return succeeded;
}

}  // namespace mq::diskmgr

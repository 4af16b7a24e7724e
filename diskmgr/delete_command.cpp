// DEL: removes the files a name stands for, after a question when they are
// every file of a directory. Only files and links to files are removed: a
// directory, a link to one, a device and anything else stay, a link goes
// without what it names, and a file nobody may write to is kept.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "commands.h"
#include "diskmgr/naming.h"
#include "output.h"
#include "scan.h"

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

// Whether name in directory is still a file or a link to one, as it was
// when it was matched, so that nothing else is removed in its place.
bool still_a_file(int directory, const char* name, struct stat& status) {
    if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISREG(status.st_mode)) return true;
    struct stat linked;
    return S_ISLNK(status.st_mode) && ::fstatat(directory, name, &linked, 0) == 0 &&
           S_ISREG(linked.st_mode);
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
    bool succeeded = true;
    const int directory = set.directory.get();
    for (std::size_t i = 0; i < match_count(); ++i) {
        const char* name = match_name(i);
        struct stat status;
        if (!still_a_file(directory, name, status)) continue;
        if (!S_ISLNK(status.st_mode) && read_only(status)) {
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

}  // namespace mq::diskmgr

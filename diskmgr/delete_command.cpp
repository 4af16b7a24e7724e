// DEL: removes the files a name stands for, after a question when that is
// every file of a directory. Directories stay, a link goes without what it
// names, and a file nobody may write to is kept.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "commands.h"
#include "output.h"
#include "scan.h"

namespace mq::diskmgr {

bool delete_files(const disk_command& command) {
    if (*command.first_name == '\0') {
        say("Required parameter missing");
        return false;
    }
    char path[PATH_MAX];
    file_set set;
    // A link is never followed: deleting it removes the link itself.
    if (typed_path(command.first_name, path) != 0 || open_file_set(path, true, false, set) != 0) {
        say("File not found");
        return false;
    }
    const bool everything = set.whole_directory || std::strcmp(set.pattern, "*") == 0 ||
                            std::strcmp(set.pattern, "*.*") == 0;
    if (everything) {
        say("All files in directory will be deleted!");
        const char reply = ask_letter("Are you sure (Y/N)?", "", "", "yn");
        if (reply == 0) return false;
        if (reply == 'n') return true;
    }
    const int error = collect_matches(set, entry_kind::not_directory);
    if (error != 0 || match_count() == 0) {
        say(error != 0 ? error_message(error) : "File not found");
        return false;
    }
    bool succeeded = true;
    const int directory = set.directory.get();
    for (std::size_t i = 0; i < match_count(); ++i) {
        const char* name = match_name(i);
        struct stat status;
        if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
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

// REN: gives the files a name stands for a new name in the same directory,
// never replacing a name that is there already.
#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <cstring>

#include "commands.h"
#include "diskmgr/naming.h"
#include "output.h"
#include "scan.h"

namespace mq::diskmgr {

namespace {

constexpr const char* duplicate = "Duplicate file name or file not found";

// Renames without ever replacing an existing name. Where the file system
// cannot refuse a replacement itself, a hard link to the new name (which
// fails when the name exists) and the removal of the old name do the same.
int rename_no_replace(int directory, const char* from, const char* to) {
    if (::renameat2(directory, from, directory, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::linkat(directory, from, directory, to, 0) != 0) return errno;
    return ::unlinkat(directory, from, 0) == 0 ? 0 : errno;
}

}  // namespace

bool rename_files(const disk_command& command) {
    if (*command.first_name == '\0' || *command.second_name == '\0') {
        say("Required parameter missing");
        return false;
    }
    if (std::strpbrk(command.second_name, "/\\") != nullptr || has_drive(command.second_name)) {
        say("Invalid parameter");
        return false;
    }
    // The new name as the file system keeps it.
    char new_name[name_size];
    if (!to_path(command.second_name, new_name, name_size)) {
        say("Invalid parameter");
        return false;
    }
    char path[PATH_MAX];
    file_set set;
    if (typed_path(command.first_name, path) != 0 || open_file_set(path, false, false, set) != 0 ||
        collect_matches(set, entry_kind::not_directory) != 0 || match_count() == 0) {
        say(duplicate);
        return false;
    }
    bool succeeded = true;
    for (std::size_t i = 0; i < match_count(); ++i) {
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
            say(error == EEXIST ? duplicate : error_message(error));
            succeeded = false;
        }
    }
    return succeeded;
}

}  // namespace mq::diskmgr

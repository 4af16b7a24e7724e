// Finding the files a typed name stands for: the directory it names and the
// entries in it that its last part matches, sorted by name. The list of
// matches grows with the folder; nothing limits how many there are.
#pragma once

#include <limits.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "toolkit/descriptor.h"

namespace mq::diskmgr {

inline constexpr int name_size = NAME_MAX + 1;  // one directory entry's name

// What a typed name stands for: a directory and a pattern in it.
struct file_set {
    descriptor directory;
    char directory_path[PATH_MAX];  // as typed, "." when the name has no directory part
    char pattern[PATH_MAX];         // the last part, "*" for a whole directory
    bool whole_directory;
};

// The typed word as a path of at most PATH_MAX bytes; "." when word is
// empty. Returns 0 or ENAMETOOLONG.
int typed_path(const char* word, char (&path)[PATH_MAX]);

// Splits path at its last / into directory ("." without one) and last part;
// both hold PATH_MAX bytes.
void split_path(const char* path, char* directory, char* last);

// directory + "/" + name, or name alone in the current directory, cut to size.
void join_path(const char* directory, const char* name, char* joined, std::size_t size);

// Opens the directory a path stands for. With expand, a directory's own
// name means every file in it; follow decides whether a link to a directory
// counts as one. Returns 0 or the errno of the failed call.
int open_file_set(const char* path, bool expand, bool follow, file_set& set);

enum class entry_kind : std::uint8_t {
    any,            // whatever is there
    regular_file,   // a file, or a link to one
    not_directory,  // a file, a link or a device, never a directory
};

// Collects the entries of set that its pattern matches and that are of
// kind, sorted by name without regard to case. Returns 0 or the errno of a
// failed read of the directory.
int collect_matches(const file_set& set, entry_kind kind);

// Counts, in count, the entries of set that pattern matches and that are
// of kind. Returns 0 or the errno of a failed read of the directory.
int count_matches(const file_set& set, const char* pattern, entry_kind kind, std::size_t& count);

// The matches of the last collect_matches, valid until the next one.
std::size_t match_count();
const char* match_name(std::size_t index);

// Which entry a match was when it was collected: the file or link itself,
// never what a link leads to. Known for every kind but any, which looks at
// no entry of a pattern (all zero then).
struct entry_identity {
    dev_t device;
    ino_t inode;
    bool is_link;
};
entry_identity match_identity(std::size_t index);

// Room for this many matches and bytes of names before any command runs.
void reserve_matches(std::size_t count, std::size_t bytes);

}  // namespace mq::diskmgr

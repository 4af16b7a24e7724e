/*
 * Turns a path into an open directory and a pattern, then gathers the matching names into one
 * sorted list. open_file_set has to succeed first; collect_matches then fills the list, which the
 * accessors read by index. The list and the read buffer belong to the whole program, not to a
 * file_set, so each collect_matches replaces the last result and scans must not overlap.
 */
#include "scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "diskmgr/naming.h"

namespace mq::diskmgr {

namespace {

// The names back to back, each terminated, and for each match where its
// name starts and which entry it was.
struct match_entry {
    // An offset, not a pointer, because names may move when it grows. After "A.TXT", 6 bytes with
    // its zero, the next name starts at 6.
    std::size_t start;
    entry_identity identity;
};
struct match_list {
    std::vector<char> names;
    std::vector<match_entry> entries;
};

match_list matches;
// Read in place as dirent64 records, whose 64-bit fields need the alignment. A visitor must not
// start another scan, which would overwrite the records still to come.
alignas(8) char directory_entries[32768];

// Whether name is an entry of kind; identity tells which entry it was. A
// link counts as a file by what it leads to, but is itself the entry.
bool entry_accepted(int directory, const char* name, entry_kind kind, entry_identity& identity) {
    struct stat status;
    // An entry removed since the directory was read fails here and is simply left out.
    if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    identity = {status.st_dev, status.st_ino, S_ISLNK(status.st_mode)};
    if (kind == entry_kind::regular_file) {
        if (S_ISREG(status.st_mode)) return true;
        struct stat linked;
        return identity.is_link && ::fstatat(directory, name, &linked, 0) == 0 &&
               S_ISREG(linked.st_mode);
    }
    return kind == entry_kind::any || !S_ISDIR(status.st_mode);
}

void add_match(const char* name, const entry_identity& identity) {
    // Pushed before the name is appended, while the size of names is still where that name will
    // start.
    matches.entries.push_back({matches.names.size(), identity});
    matches.names.insert(matches.names.end(), name, name + std::strlen(name) + 1);
}

}  // namespace

int typed_path(const char* word, char (&path)[PATH_MAX]) {
    if (!to_path(*word == '\0' ? "." : word, path, PATH_MAX)) return ENAMETOOLONG;
    return 0;
}

void split_path(const char* path, char* directory, char* last) {
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        std::strcpy(directory, ".");
        std::strcpy(last, path);
        return;
    }
    // "/A" keeps the root's slash and gives "/" and "A"; "SUB/A" has length 3 and gives "SUB" and
    // "A".
    const std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
    std::memcpy(directory, path, length);
    directory[length] = '\0';
    std::strcpy(last, slash + 1);
}

void join_path(const char* directory, const char* name, char* joined, std::size_t size) {
    if (std::strcmp(directory, ".") == 0) {
        std::snprintf(joined, size, "%s", name);
    } else {
        const std::size_t length = std::strlen(directory);
        const bool has_slash = length > 0 && directory[length - 1] == '/';
        std::snprintf(joined, size, "%s%s%s", directory, has_slash ? "" : "/", name);
    }
}

int open_file_set(const char* path, bool expand, bool follow, file_set& set) {
    struct stat status;
    const int found = follow ? ::stat(path, &status) : ::lstat(path, &status);
    set.whole_directory = expand && found == 0 && S_ISDIR(status.st_mode);
    if (set.whole_directory) {
        std::strcpy(set.directory_path, path);
        std::strcpy(set.pattern, "*");
    } else {
        split_path(path, set.directory_path, set.pattern);
    }
    set.directory.reset(::open(set.directory_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return set.directory.get() < 0 ? errno : 0;
}

namespace {

// Calls visit(name) for every entry of directory, from its start. Returns 0
// or the errno of a failed read.
template <class Visit>
int read_entries(int directory, Visit visit) {
    ::lseek(directory, 0, SEEK_SET);
    // The rewind is needed because a finished scan leaves the descriptor's offset at the end.
    for (;;) {
        const ssize_t got = ::getdents64(directory, directory_entries, sizeof directory_entries);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return 0;
        for (ssize_t offset = 0; offset < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(directory_entries + offset);
            offset += entry->d_reclen;
            visit(entry->d_name);
        }
    }
}

}  // namespace

int collect_matches(const file_set& set, entry_kind kind) {
    matches.names.clear();
    matches.entries.clear();
    const int directory = set.directory.get();
    entry_identity identity = {};
    // A plain name takes one lookup instead of a whole read. A missing one still returns 0, so
    // callers have to check match_count too.
    if (!set.whole_directory && !has_wildcards(set.pattern)) {
        if (entry_accepted(directory, set.pattern, kind, identity)) add_match(set.pattern, identity);
        return 0;
    }
    const int error = read_entries(directory, [&](const char* name) {
        // Every entry read is there for a listing, which looks at each one
        // anyway: one call per entry is saved.
        identity = {};
        if (match_wildcard(set.pattern, name) &&
            (kind == entry_kind::any || entry_accepted(directory, name, kind, identity)))
            add_match(name, identity);
    });
    // Names found before the failure stay listed, unsorted, so callers must look at the result
    // first.
    if (error != 0) return error;
    // Taken only now that names has stopped growing; the sort moves entries, never the text.
    const char* names = matches.names.data();
    std::sort(matches.entries.begin(), matches.entries.end(),
              [names](const match_entry& a, const match_entry& b) {
                  const int order = compare_ignoring_case(names + a.start, names + b.start);
                  // Puts "A.TXT" before "a.txt" when only case differs, so the order does not
                  // depend on how the directory is stored.
                  return order != 0 ? order < 0 : std::strcmp(names + a.start, names + b.start) < 0;
              });
    return 0;
}

// pattern is used in place of set.pattern, and the list stays untouched, so a caller can count
// while going through its matches.
int count_matches(const file_set& set, const char* pattern, entry_kind kind, std::size_t& count) {
    count = 0;
    const int directory = set.directory.get();
    entry_identity identity = {};
    return read_entries(directory, [&](const char* name) {
        if (match_wildcard(pattern, name) &&
            (kind == entry_kind::any || entry_accepted(directory, name, kind, identity)))
            ++count;
    });
}

std::size_t match_count() {
    return matches.entries.size();
}

const char* match_name(std::size_t index) {
    return matches.names.data() + matches.entries[index].start;
}

entry_identity match_identity(std::size_t index) {
    return matches.entries[index].identity;
}

// Room, not a limit: longer lists still grow. bytes has to include each name's terminating zero.
void reserve_matches(std::size_t count, std::size_t bytes) {
    matches.entries.reserve(count);
    matches.names.reserve(bytes);
}

}  // namespace mq::diskmgr

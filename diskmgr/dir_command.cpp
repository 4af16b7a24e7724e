// DIR: a directory, or the entries a pattern matches, one a line with date,
// time, size and name, then the number of files, their bytes and the bytes
// free on the disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "commands.h"
#include "output.h"
#include "scan.h"

namespace mq::diskmgr {

namespace {

char full_path[PATH_MAX];

// 1234567 as "1,234,567".
void group_digits(unsigned long long number, char* text) {
    // Digits come off the low end first, so the text is built backwards and turned round at the
    // end. The largest 64-bit number takes 20 digits and 6 commas, so 32 characters hold it with
    // its terminator; the caller's buffer needs the same room.
    char reversed[32];
    int length = 0;
    int digits = 0;
    do {
        // A comma goes in only when another digit follows a group of three: 1000 is built as
        // "000,1", while 100 ends without one.
        if (digits > 0 && digits % 3 == 0) reversed[length++] = ',';
        reversed[length++] = static_cast<char>('0' + number % 10);
        number /= 10;
        ++digits;
    } while (number != 0);
    for (int i = 0; i < length; ++i)
        text[i] = reversed[length - 1 - i];
    text[length] = '\0';
}

struct totals {
    long long files;
    long long directories;
    unsigned long long bytes;
};

void list_entry(int directory, const char* name, totals& sum) {
    struct stat status;
    // A link is listed with the size, date and type of what it leads to; one that leads nowhere
    // falls back to its own.
    if (::fstatat(directory, name, &status, 0) != 0 &&
        ::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return;  // gone since the directory was read
    struct tm when = {};
    const time_t seconds = status.st_mtime;
    localtime_r(&seconds, &when);
    char size[32];
    if (S_ISDIR(status.st_mode)) {
        // Both kinds of entry fill 14 columns here, so the names line up.
        std::snprintf(size, sizeof size, "%-14s", "<DIR>");
        ++sum.directories;
    } else {
        char digits[32];
        group_digits(static_cast<unsigned long long>(status.st_size), digits);
        std::snprintf(size, sizeof size, "%14s", digits);
        ++sum.files;
        sum.bytes += static_cast<unsigned long long>(status.st_size);
    }
    char line[64 + name_size];
    std::snprintf(line, sizeof line, "%02d-%02d-%04d  %02d:%02d  %s %s", when.tm_mon + 1,
                  when.tm_mday, when.tm_year + 1900, when.tm_hour, when.tm_min, size, name);
    out_line(line);
}

// A directory that may not be read is named as such; anything else that
// cannot be opened is not there.
const char* unlisted(int error) {
    return error == EACCES || error == EPERM ? "Access denied" : "File not found";
}

}  // namespace

bool list_directory(const disk_command& command) {
    char path[PATH_MAX];
    file_set set;
    int error = typed_path(command.first_name, path);
    if (error == 0) error = open_file_set(path, true, true, set);
    if (error != 0) {
        say(unlisted(error));
        return false;
    }
    if (::realpath(set.directory_path, full_path) == nullptr)
        std::snprintf(full_path, sizeof full_path, "%s", set.directory_path);
    char header[PATH_MAX + 16];
    std::snprintf(header, sizeof header, " Directory of %s", full_path);
    out_line(header);
    out_line("");
    error = collect_matches(set, entry_kind::any);
    if (error != 0 || match_count() == 0) {
        // When nothing matched, error is 0 and unlisted gives "File not found", printed below the
        // header already shown.
        say(unlisted(error));
        return false;
    }
    totals sum = {};
    for (std::size_t i = 0; i < match_count() && !output_stopped(); ++i)
        list_entry(set.directory.get(), match_name(i), sum);
    // Stopped output does not count as a failure; the totals are left out, as they could cover
    // only part of the entries.
    if (output_stopped()) return true;
    struct statvfs disk;
    // Blocks open to unprivileged users, times the fragment size: 1000 blocks of 4096 give
    // "4,096,000". One factor is widened first so that the product is computed in the wide type; a
    // failed call shows 0.
    const unsigned long long free_bytes =
        ::fstatvfs(set.directory.get(), &disk) == 0
            ? static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize
            : 0;
    char digits[32];
    char line[96];
    group_digits(sum.bytes, digits);
    std::snprintf(line, sizeof line, "%9lld file(s) %14s bytes", sum.files, digits);
    out_line(line);
    group_digits(free_bytes, digits);
    std::snprintf(line, sizeof line, "%9lld dir(s)  %14s bytes free", sum.directories, digits);
    out_line(line);
    return true;
}

}  // namespace mq::diskmgr

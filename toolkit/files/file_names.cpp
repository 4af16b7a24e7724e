/*
 * Completes a partly typed file name from the directory it points into. find_names splits the
 * prefix at its last slash, lists that directory in blocks, filters the entries and adds each
 * match with the typed folder part in front, so a candidate can replace the whole input.
 */
#include "toolkit/file_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mq {
namespace {

constexpr int path_capacity = 4096;

// A directory descriptor that closes itself.
class open_directory {
  public:
    explicit open_directory(const char* path)
        : descriptor_(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~open_directory() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    // A copy would close the same descriptor a second time.
    open_directory(const open_directory&) = delete;
    open_directory& operator=(const open_directory&) = delete;
    int get() const { return descriptor_; }

  private:
    int descriptor_;
};

bool is_directory(int directory, const dirent64& entry) {
    if (entry.d_type == DT_DIR) return true;
    // Some file systems report no type, and a link reports only itself, so both need the stat
    // below, which follows links: a link to a directory counts as a directory.
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) return false;
    struct stat status;
    return ::fstatat(directory, entry.d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

void file_names::find_names(std::string_view prefix, name_list& found) const {
    const std::size_t slash = prefix.rfind('/');
    // The slash stays with the folder: "src/ma" gives "src/" and "ma", while "/ma" gives "/" and
    // so searches the root.
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : prefix.substr(0, slash + 1);
    const std::string_view start = prefix.substr(folder.size());
    // Leaves one byte of path for the terminator.
    if (folder.size() >= path_capacity) return;

    char path[path_capacity];
    folder.copy(path, folder.size());
    path[folder.size()] = '\0';
    const open_directory directory(folder.empty() ? "." : path);
    if (directory.get() < 0) return;

    const std::string_view extension(extension_);
    // Read into fixed memory: a Tab allocates nothing.
    alignas(dirent64) static char entries[16384];
    char candidate[path_capacity];
    for (;;) {
        const ssize_t got = ::getdents64(directory.get(), entries, sizeof entries);
        if (got < 0 && errno == EINTR) continue;
        // End of directory and a read error both stop here; names already added stay.
        if (got <= 0) break;
        for (ssize_t offset = 0; offset < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + offset);
            // Advances before the filters, because their continue statements would otherwise
            // revisit this entry forever.
            offset += entry->d_reclen;
            std::string_view name(entry->d_name);
            if (name == "." || name == ".." || !name.starts_with(start)) continue;
            if (name.starts_with('.') && !start.starts_with('.')) continue;
            const bool folder_entry = is_directory(directory.get(), *entry);
            if (!folder_entry && !extension.empty()) {
                // A name that is nothing but the extension is skipped too, since removing it would
                // leave an empty name. With ".txt", "main.txt" typed as "src/ma" is offered as
                // "src/main".
                if (name.size() <= extension.size() || !name.ends_with(extension)) continue;
                name.remove_suffix(extension.size());
            }
            const std::size_t length = folder.size() + name.size() + (folder_entry ? 1 : 0);
            // A candidate may fill the buffer exactly, as it is passed on by length without a
            // terminator.
            if (length > sizeof candidate) continue;
            folder.copy(candidate, folder.size());
            name.copy(candidate + folder.size(), name.size());
            if (folder_entry) candidate[length - 1] = '/';
            found.add(std::string_view(candidate, length));
        }
    }
}

}  // namespace mq

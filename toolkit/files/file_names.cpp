/*
 * Converts names between the typed code page 437 form and the UTF-8 form on disk, and uses both
 * conversions to list completions for a partly typed name. The typed folder goes through
 * name_to_path to be opened, and each entry read from it comes back through path_to_name, so
 * matching is done on typed bytes. Entries that pass the filters are joined to the folder as it
 * was typed and handed to the name_list. The path and entry buffers are static and shared by all
 * calls, so two listings must not overlap.
 */
#include "toolkit/file_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "toolkit/cp437.h"
#include "toolkit/utf8.h"

namespace mq {

bool name_to_path(std::string_view name, char* path, std::size_t capacity) {
    std::size_t length = 0;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        char encoded[4];
        const std::size_t size = byte < 0x80 ? (encoded[0] = c, 1) : cp437_to_utf8(byte, encoded);
        // The >= keeps a byte for the terminator: with capacity 4, "abc" fits, while a fourth
        // character gives 3 + 1 >= 4 and fails.
        if (length + size >= capacity) return false;
        for (std::size_t i = 0; i < size; ++i)
            path[length++] = encoded[i];
    }
    // Only an empty name gets here with capacity 0, and even that needs room for the terminator.
    if (capacity == 0) return false;
    path[length] = '\0';
    return true;
}

int next_path_char(std::string_view path, std::size_t& at) {
    char32_t code_point = 0;
    if (!next_utf8(path, at, code_point)) return -1;
    return code_point < 0x80 ? static_cast<int>(code_point) : unicode_to_cp437(code_point);
}

std::size_t path_to_name(std::string_view path, char* name, int& unshown) {
    unshown = 0;
    std::size_t length = 0;
    // The loop has no step of its own: next_path_char must move at on, even when it returns -1.
    for (std::size_t at = 0; at < path.size();) {
        int byte = next_path_char(path, at);
        if (byte < 0) {
            ++unshown;
            byte = '?';
        }
        name[length++] = static_cast<char>(byte);
    }
    return length;
}

namespace {

constexpr int path_capacity = 4096;
// A name of path_capacity characters, each as three bytes of UTF-8.
constexpr int utf8_capacity = 3 * path_capacity + 1;

// A directory descriptor that closes itself.
class open_directory {
  public:
    explicit open_directory(const char* path)
        : descriptor_(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~open_directory() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    open_directory(const open_directory&) = delete;
    open_directory& operator=(const open_directory&) = delete;
    int get() const { return descriptor_; }

  private:
    int descriptor_;
};

bool is_directory(int directory, const dirent64& entry) {
    if (entry.d_type == DT_DIR) return true;
    // The entry type settles most cases without a system call. Links and unknown types need
    // fstatat, which follows links, so a link to a directory counts as one and a dangling link
    // does not.
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) return false;
    struct stat status;
    return ::fstatat(directory, entry.d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

void file_names::find_names(std::string_view prefix, name_list& found) const {
    const std::size_t slash = prefix.rfind('/');
    // The folder keeps its slash: "src/ma" splits into "src/" and "ma", and "/etc" into "/" and
    // "etc".
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : prefix.substr(0, slash + 1);
    const std::string_view start = prefix.substr(folder.size());
    if (folder.size() >= path_capacity) return;

    // Read into fixed memory: a Tab allocates nothing.
    static char path[utf8_capacity];
    if (!name_to_path(folder, path, sizeof path)) return;
    const open_directory directory(folder.empty() ? "." : path);
    if (directory.get() < 0) return;

    const std::string_view extension(extension_);
    alignas(dirent64) static char entries[16384];
    char typed[sizeof(dirent64::d_name)];  // one entry's name as it would be typed
    char candidate[path_capacity];
    for (;;) {
        const ssize_t got = ::getdents64(directory.get(), entries, sizeof entries);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t offset = 0; offset < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + offset);
            // Advances before any of the checks below can skip the entry, or the loop would stay
            // on it.
            offset += entry->d_reclen;
            const std::string_view on_disk(entry->d_name);
            int unshown = 0;
            std::string_view name(typed, path_to_name(on_disk, typed, unshown));
            if (unshown > 0) continue;  // no key types it
            if (name == "." || name == ".." || !name.starts_with(start)) continue;
            if (name.starts_with('.') && !start.starts_with('.')) continue;
            const bool folder_entry = is_directory(directory.get(), *entry);
            if (!folder_entry && !extension.empty()) {
                // The <= drops a file named just like the extension, which would otherwise be
                // offered with nothing left of its name.
                if (name.size() <= extension.size() || !name.ends_with(extension)) continue;
                name.remove_suffix(extension.size());
            }
            const std::size_t length = folder.size() + name.size() + (folder_entry ? 1 : 0);
            if (length > sizeof candidate) continue;
            folder.copy(candidate, folder.size());
            name.copy(candidate + folder.size(), name.size());
            if (folder_entry) candidate[length - 1] = '/';
            found.add(std::string_view(candidate, length));
        }
    }
}

}  // namespace mq

#include "quil/program_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "quil/consultation.h"
#include "quil/program_file.h"
#include "toolkit/descriptor.h"
#include "toolkit/text_input.h"

namespace mq::quil {
namespace {

// More bytes of data than this, CR bytes aside, fill every slot of the
// table with more to come: each slot takes at most line_slot_size - 1.
constexpr std::size_t most_data_bytes =
    static_cast<std::size_t>(program_slots - 1) * (line_slot_size - 1);

// Reads the file into bytes as read_program keeps them. Returns 0, or the
// error of a failed read; tail_cut is set when more followed the Ctrl-Z
// than max_program_file_bytes. A file of up to max_program_file_bytes is
// read as it is, in one piece; only a longer one is read a block at a
// time, its runs of CR bytes squeezed.
int read_kept_bytes(int descriptor, std::string& bytes, bool& tail_cut) {
    bytes.clear();
    tail_cut = false;
    struct stat status;
    const bool sized = fstat(descriptor, &status) == 0 && status.st_size > 0;
    if (sized) {
        // One byte more, for the read that finds the end.
        bytes.reserve(std::min(static_cast<std::size_t>(status.st_size), max_program_file_bytes) +
                      1);
    }
    const int error = read_all(descriptor, bytes, max_program_file_bytes);
    if (error != EFBIG) return error;
    if (lseek(descriptor, 0, SEEK_SET) != 0) return errno;
    bytes.clear();
    std::size_t data = 0;  // bytes of data kept, CR bytes not counted
    std::size_t tail = 0;  // bytes kept after the Ctrl-Z
    bool ended = false;    // a Ctrl-Z was met
    int crs = 0;           // CR bytes just kept in a row
    constexpr std::size_t block_size = std::size_t{1} << 16;
    const auto block = std::make_unique<char[]>(block_size);
    for (;;) {
        const ssize_t got = ::read(descriptor, block.get(), block_size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return 0;
        const char* at = block.get();
        const char* const end = at + got;
        while (at != end) {
            if (ended) {
                const std::size_t taken =
                    std::min(static_cast<std::size_t>(end - at), max_program_file_bytes - tail);
                bytes.append(at, taken);
                tail += taken;
                at += taken;
                if (at != end) {
                    tail_cut = true;
                    return 0;
                }
                continue;
            }
            // A run of plain data goes in whole, found with two memchr scans.
            const auto left = static_cast<std::size_t>(end - at);
            const void* cr = std::memchr(at, dropped_byte, left);
            const char* plain = cr != nullptr ? static_cast<const char*>(cr) : end;
            const void* stop = std::memchr(at, end_of_data, static_cast<std::size_t>(plain - at));
            if (stop != nullptr) plain = static_cast<const char*>(stop);
            if (plain != at) {
                crs = 0;
                bytes.append(at, static_cast<std::size_t>(plain - at));
                data += static_cast<std::size_t>(plain - at);
                at = plain;
                if (data > most_data_bytes) return 0;  // too long, as loading what is kept shows
                continue;
            }
            if (*at == end_of_data) {
                ended = true;
                bytes += *at++;
                continue;
            }
            if (crs < 2) {
                ++crs;
                bytes += dropped_byte;
            }
            ++at;
        }
    }
}

}  // namespace

int open_program_file(const char* path, std::string& reason) {
    const int descriptor = open_regular_file(AT_FDCWD, path);
    if (descriptor < 0) {
        const int error = errno;
        // The open refused a file that is no regular file; a look at the
        // name alone, which never waits, says what it is instead.
        struct stat status;
        reason = error != EINVAL                                       ? std::strerror(error)
                 : stat(path, &status) == 0 && S_ISDIR(status.st_mode) ? "is a directory"
                                                                       : "is not a regular file";
        errno = error;
        return -1;
    }
    return descriptor;
}

std::string too_long_reason() {
    return "program too long to run: the runner holds " + std::to_string(max_program_lines) +
           " lines";
}

program_read read_program(const char* path, consultation& run, std::string& reason,
                          kept_bytes keep, std::string* bytes) {
    const descriptor file(open_program_file(path, reason));
    if (file.get() < 0)
        return errno == EINVAL ? program_read::not_regular : program_read::cannot_open;
    clear_consultation(run);
    load_outcome outcome;
    bool tail_cut = false;
    if (keep == kept_bytes::none || bytes == nullptr) {
        outcome = load_consultation(run, file.get());
    } else {
        const int error = read_kept_bytes(file.get(), *bytes, tail_cut);
        outcome = load_consultation(run, bytes->data(), bytes->size());
        if (error != 0 && outcome != load_outcome::too_long) {
            bytes->clear();
            reason = std::string("cannot read the program: ") + std::strerror(error);
            return program_read::read_failed;
        }
    }
    switch (outcome) {
        case load_outcome::too_long:
            if (bytes != nullptr) bytes->clear();
            reason = too_long_reason();
            return program_read::too_long;
        case load_outcome::read_failed:
            reason = std::string("cannot read the program: ") + std::strerror(errno);
            return program_read::read_failed;
        case load_outcome::loaded:
            break;
    }
    if (tail_cut && keep == kept_bytes::all) {
        bytes->clear();
        reason = "more than the " + std::to_string(max_program_file_bytes >> 20) +
                 " MiB that mq keeps follow the Ctrl-Z that ends its data";
        return program_read::tail_too_long;
    }
    return program_read::loaded;
}

bool read_program_file(const char* path, std::string& bytes, std::string& reason) {
    static const auto table = std::make_unique<consultation>();
    return read_program(path, *table, reason, kept_bytes::all, &bytes) == program_read::loaded;
}

std::vector<std::string> text_lines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : bytes) {
        if (c == dropped_byte) continue;
        if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

}  // namespace mq::quil

// Reading a program file: the one way the runner and every tool open and
// load one, with one limit (the lines the runner's table holds) and one set
// of reasons for a refusal. The tools that look at a program's bytes as well
// (the checker, the lister, the external edit) get them from the same read
// and can tell where each loaded line came from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mq::quil {

// Opens path for reading. A FIFO or a device is never waited on: the open
// does not block, and anything but a regular file is refused. Returns the
// descriptor, or -1 with a reason that reads after the file's name ("No such
// file or directory", "is a directory", "is not a regular file").
int open_program_file(const char* path, std::string& reason);

// The most bytes after the Ctrl-Z that ends a program's data that the tools
// keep. The data itself is bounded by the table: every byte of it but CR
// takes room in a slot.
inline constexpr std::size_t max_program_file_bytes = std::size_t{8} << 20;

struct consultation;

// What reading a program file gives.
enum class program_read : std::uint8_t {
    loaded,
    cannot_open,  // missing or not permitted: the reason says
    not_regular,  // a directory, a FIFO, a device
    too_long,     // more lines than the runner holds
    read_failed,  // a read failed before the end of the data
    tail_too_long,  // more than max_program_file_bytes after the Ctrl-Z, where every byte is wanted
};

// What a tool keeps of the file's bytes.
enum class kept_bytes : std::uint8_t {
    none,  // the load alone, as the runner makes it
    data,  // the data, and of what follows a Ctrl-Z up to max_program_file_bytes
    all,   // every byte: refused when more than max_program_file_bytes follow a Ctrl-Z
};

// Reads the program file at path and loads it into run, which is cleared
// first, as the runner loads it; with keep other than none, its bytes go to
// bytes as well. A run of CR bytes is kept as two of them: the loader drops
// every CR, and a CR is seen only for whether a line feed follows it, so a
// file of millions of them and a short program is read in little memory.
// Anything but loaded comes with a reason that reads after the file's name.
program_read read_program(const char* path, consultation& run, std::string& reason,
                          kept_bytes keep = kept_bytes::none, std::string* bytes = nullptr);

// Every byte of the file at path (kept_bytes::all) into bytes, loaded into
// a table of the tools' own; false with the reason.
bool read_program_file(const char* path, std::string& bytes, std::string& reason);

// "program too long to run: the runner holds 32000 lines"
std::string too_long_reason();

// The file's text lines as a text editor shows them: split at each line
// feed, every CR byte dropped, every other byte kept (a Ctrl-Z too). A last
// line without a line feed is a line; a file that ends in a line feed has
// no empty line after it.
std::vector<std::string> text_lines(std::string_view bytes);

}  // namespace mq::quil

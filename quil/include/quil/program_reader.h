// Reading a program file whole, for the tools that look at a program without
// running it: the checker, the lister and the external edit. They read the
// file the way the runner's loader does, and can tell where each loaded
// line came from.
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

// The most bytes the tools read of a program file: a file of as many lines
// as the runner holds, each of 38 characters and CR LF, takes 1.28 MB.
inline constexpr std::size_t max_program_file_bytes = std::size_t{8} << 20;

struct consultation;

// Reads the whole file at path into bytes, in bounded memory. False with a
// reason as above; a file of more lines than the runner holds is refused
// with the runner's reason (too_long_reason()) as soon as that shows, and
// one of more than max_program_file_bytes bytes is refused too. With loaded
// set, the program is also loaded into it, as the runner loads it.
bool read_program_file(const char* path, std::string& bytes, std::string& reason,
                       consultation* loaded = nullptr);

// "program too long to run: the runner holds 32000 lines"
std::string too_long_reason();

// The file's text lines as a text editor shows them: split at each line
// feed, every CR byte dropped, every other byte kept (a Ctrl-Z too). A last
// line without a line feed is a line; a file that ends in a line feed has
// no empty line after it.
std::vector<std::string> text_lines(std::string_view bytes);

}  // namespace mq::quil

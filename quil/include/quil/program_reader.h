// Reading a program file whole, for the tools that look at a program without
// running it: the checker, the lister and the external edit. They read the
// file the way the runner's loader does, and can tell where each loaded
// line came from.
#pragma once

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

// Reads the whole file at path into bytes. False with a reason as above.
bool read_program_file(const char* path, std::string& bytes, std::string& reason);

// The file's text lines as a text editor shows them: split at each line
// feed, every CR byte dropped, every other byte kept (a Ctrl-Z too). A last
// line without a line feed is a line; a file that ends in a line feed has
// no empty line after it.
std::vector<std::string> text_lines(std::string_view bytes);

// One slot as the runner's loader fills it from a file.
struct loaded_line {
    std::string text;        // the slot as the runner compares it: up to its first zero byte
    std::int32_t file_line;  // the file's line it comes from, from 1
    bool continued;          // the rest of a file line that the slot before did not hold
    bool has_newline;        // the slot ends its file line with the newline
};

// Cuts bytes into slots exactly as the runner's loader does (CR dropped,
// Ctrl-Z ends the data, at most 39 bytes a slot, the newline included).
std::vector<loaded_line> loaded_lines(std::string_view bytes);

// How many argument lines follow a keyword line; -1 for a text that is no keyword.
int argument_count(std::string_view keyword);

// The editor's meaning text for a keyword, and for argument line n (from 1)
// of a keyword; empty where the editor lists none.
std::string_view keyword_meaning(std::string_view keyword);
std::string_view argument_meaning(std::string_view keyword, int n);

}  // namespace mq::quil

// File names between the screen and the file system, and the names in a
// directory for Tab at a prompt that takes a file name.
//
// A typed name is code page 437, as the cells hold it; the file system
// keeps names in UTF-8, the terminal's encoding, as every other tool reads
// them. A name becomes a path, and a path a name, only through the two
// conversions below, so that café typed at any prompt is the file every
// other program calls café.
#pragma once

#include <cstddef>
#include <string_view>

#include "toolkit/completion.h"

namespace mq {

// The path of a typed name: ASCII as it is, each character beyond it in
// UTF-8. Writes it and a terminator into path and returns true; false when
// capacity bytes cannot hold them (a name of n characters takes at most
// 3n + 1).
bool name_to_path(std::string_view name, char* path, std::size_t capacity);

// The code page 437 byte of the character of a path that starts at
// path[at] (at < path.size()), moving at past it; -1 when it has no such
// form or is a byte that is no part of UTF-8.
int next_path_char(std::string_view path, std::size_t& at);

// The typed name of a path, for the screen and for a field: writes it into
// name, which holds at least path.size() bytes (no name is longer than its
// path), and returns its length. A character with no code page 437 form,
// and a byte that is no part of UTF-8, is written as '?' and counted in
// unshown, so a name with unshown > 0 cannot be typed.
std::size_t path_to_name(std::string_view path, char* name, int& unshown);

// The names in a directory, for Tab. What is typed up to its last '/'
// names the directory to look in (the current one when there is none); the
// rest is the start of the name. A directory is offered with a '/' after
// it, so that Tab goes on inside it. Names that begin with '.' are offered
// only when the typed start does, and names that cannot be typed (see
// path_to_name) never.

class file_names final : public name_source {
  public:
    // Offers every file, or with an extension only the files whose names
    // end in it, without the extension: the prompts that add it themselves.
    explicit file_names(const char* extension = "") : extension_(extension) {}

    void find_names(std::string_view prefix, name_list& found) const override;

  private:
    const char* extension_;
};

}  // namespace mq

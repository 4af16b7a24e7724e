// The names in a directory, for Tab at a prompt that takes a file name.
// What is typed up to its last '/' names the directory to look in (the
// current one when there is none); the rest is the start of the name. A
// directory is offered with a '/' after it, so that Tab goes on inside it.
// Names that begin with '.' are offered only when the typed start does.
#pragma once

#include "toolkit/completion.h"

namespace mq {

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

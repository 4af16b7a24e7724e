#include "editor/editor.h"

namespace mq::editor {

// Statement entry is not built yet: START leads back to the top level.
screen start_statement_list() { return screen::top_level; }
screen enter_statements() { return screen::top_level; }

}  // namespace mq::editor

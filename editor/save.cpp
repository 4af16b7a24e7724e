#include "editor/editor.h"

namespace mq::editor {

// SAVE is not built yet: it writes nothing and leads back to the top level.
screen save_program() { return screen::top_level; }

}  // namespace mq::editor

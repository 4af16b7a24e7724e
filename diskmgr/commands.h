// The interpreter's four commands, each in a file of its own, and what they
// share. Each says what went wrong itself and returns false when it did.
#pragma once

#include <sys/stat.h>

#include "diskmgr/interpreter.h"
#include "toolkit/file_rules.h"

namespace mq::diskmgr {

// read_only: COPY and DEL keep a file that nobody may write as it is,
// whoever runs the command.
using mq::read_only;

// The DOS message for a failed file call.
const char* error_message(int error);

bool list_directory(const disk_command& command);
bool copy_files(const disk_command& command);
bool delete_files(const disk_command& command);
bool rename_files(const disk_command& command);

}  // namespace mq::diskmgr

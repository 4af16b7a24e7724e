// Appending to a text file so that a failure changes nothing: the bytes go
// in one piece, are checked and reach the disk, or the file is put back.
#pragma once

#include <cstddef>

namespace mq {

// Appends size bytes to the file at path, creating it when missing, and
// waits until they are on the disk. Returns false when that fails; the file
// is then as it was: cut back to its old length, or not there when it was
// not there before. A missing file is made whole beside its name before it
// takes it, so that no kill leaves it cut short. A FIFO without a reader
// fails at once instead of hanging.
bool append_whole(const char* path, const char* bytes, std::size_t size);

// Makes the file name in the folder open on directory (a path descriptor
// will do) whole beside its name and then gives it the name, only while no
// file has it, so that a process killed half-way never leaves a file cut
// short under it. Returns 0, EEXIST when a file has the name (which is left
// alone), or another errno.
int create_whole(int directory, const char* name, const char* bytes, std::size_t size);

}  // namespace mq

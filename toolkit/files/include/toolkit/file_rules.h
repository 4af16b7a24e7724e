// The rules that every change to a user's file keeps, COPY and mq edit
// alike: who may write a file, when a file can only be rewritten where it
// stands, room reserved before a rewrite, and the leftovers of a process
// that was killed half-way, recognised by the process id in their names.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace mq {

// A file without any write permission bit is read-only to everyone, root too.
inline bool read_only(const struct stat& status) {
    return (status.st_mode & 0222) == 0;
}

// Whether the user may write name in the directory descriptor, whose
// status (links followed) is given: a read-only file never, otherwise as
// the kernel answers for the real user and group ids, so that a folder
// that lets the user rename files is no leave to replace one. Returns 0 or
// an errno (EACCES).
int may_write(int directory, const char* name, const struct stat& status);

// Whether a sticky directory keeps the file for its owner: the file is
// neither the user's nor the directory owner's, so no other file may take
// its name, and it can only be rewritten where it stands. Root is not held.
bool kept_for_its_owner(int directory, const struct stat& file);

// Reserves room for size bytes in the open file without changing its size
// or bytes, so that a rewrite where the file stands cannot run out of space
// half-way. Where the file system cannot reserve, the free space is checked
// instead. Returns 0 or an errno (ENOSPC).
int reserve_space(int fd, off_t size);

// The process id in name when it is "PREFIX-PID-REST" with PID digits and
// REST not empty; 0 when name is no such leftover.
pid_t leftover_process(const char* name, const char* prefix);

// True when no process has the id any more, so what it left is nobody's.
bool process_gone(pid_t pid);

}  // namespace mq

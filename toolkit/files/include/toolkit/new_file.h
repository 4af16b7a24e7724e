// A file made beside another to take its name whole: written and synced
// first, then given the name in one step, so that the name always leads to
// the old file or to the whole new one. Where the file system allows it the
// file is made without a name, so that a process killed half-way leaves
// nothing behind; elsewhere it has a hidden name of its own until it is put
// in place, and a failure removes it.
#pragma once

#include <sys/types.h>

namespace mq {

class new_file {
  public:
    new_file() = default;
    new_file(const new_file&) = delete;
    new_file& operator=(const new_file&) = delete;
    // Closes the file and removes it when it never took its name.
    ~new_file() { discard(); }

    // Makes the file in the directory that the descriptor directory is open
    // on, writable, with mode 0600 until the caller sets another; a hidden
    // name, where one is needed, starts with prefix (".mq-copy", say).
    // Returns 0 or an errno; EACCES when the directory takes no new file.
    int create(int directory, const char* prefix);

    // The file's descriptor, for writing and setting its attributes.
    int fd() const { return fd_; }

    // Gives the finished file name in the directory; replace tells whether
    // a file has that name now, which is then replaced in one rename. The
    // caller syncs the directory afterwards for the name to last. Returns 0
    // or an errno; on a failure the file is still there to discard.
    int put_in_place(const char* name, bool replace);

    // Gives the finished file name only while no file has it: EEXIST, with
    // the file still there to discard, when one does. Returns 0 or an errno.
    int put_in_place_if_free(const char* name);

    // Closes the file, giving its blocks back unless it took its name.
    void discard();

    // Removes from the directory the hidden files made with prefix that are
    // provably abandoned: one killed after its file got a hidden name and
    // before the file took its own leaves it. Only a plain file named
    // exactly as create names them, this user's, marked by its maker with
    // that very name and held by no live process goes (see open_abandoned).
    static void remove_leftovers(int directory, const char* prefix);

  private:
    bool next_hidden_name();

    int directory_ = -1;
    int fd_ = -1;
    const char* prefix_ = "";
    char name_[64] = "";      // its hidden name in the directory, "" while it has none
    bool anonymous_ = false;  // made without a name
    bool held_ = false;       // made without a name and locked, to be marked once it has one
};

// Work in progress under a name of its own (a hidden file, a private
// folder), and how a later process tells what one that was killed left from
// what is still in use or is the user's. A name and a process id prove
// nothing: the user may have a file of that name, and a process in another
// PID namespace (a container sharing the folder) looks gone. So the maker
// marks its work with the work's name (an extended attribute, which the
// mode, owner and times that callers set leave alone) and holds a lock on
// it for as long as it lives, a lock any process on the machine sees.

// Claims the file or folder open on fd, just made under name, as this
// process's work: locked while a descriptor of this open file lives (a child
// that inherits fd holds it too), and marked with name. Returns 0, or an
// errno: EWOULDBLOCK when another process holds it. Where the file system
// keeps no marks the work is still locked, and is never taken for abandoned.
int hold_as_work(int fd, const char* name);

// Takes the mark off work that is done, once it has its own name.
void drop_work_mark(int fd);

// Opens name in directory when it is abandoned work: of type (S_IFREG or
// S_IFDIR, nothing followed through a link), this user's, marked with this
// very name, and held by no live process. Returns the descriptor, which then
// holds the lock itself, or -1.
int open_abandoned(int directory, const char* name, mode_t type);

}  // namespace mq

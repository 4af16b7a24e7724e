// A file made beside another to take its name whole: written and synced
// first, then given the name in one step, so that the name always leads to
// the old file or to the whole new one. Where the file system allows it the
// file is made without a name, so that a process killed half-way leaves
// nothing behind; elsewhere it has a hidden name of its own until it is put
// in place, and a failure removes it.
#pragma once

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

    // Removes from the directory the hidden files made with prefix by
    // processes that are gone: one killed after its file got a hidden name
    // and before the file took its own leaves it. Only plain files named
    // exactly as create names them go.
    static void remove_leftovers(int directory, const char* prefix);

  private:
    bool next_hidden_name();

    int directory_ = -1;
    int fd_ = -1;
    const char* prefix_ = "";
    char name_[64] = "";      // its hidden name in the directory, "" while it has none
    bool anonymous_ = false;  // made without a name
};

}  // namespace mq

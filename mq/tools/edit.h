// The pieces of mq edit, one job a file: the text as the user edits it
// (edit_text.cpp), the user's editor (edit_editor.cpp), the private copy
// and what a signal does to it (edit_copy.cpp, edit_signals.cpp), the
// write-back with its check for a change made meanwhile
// (edit_write_back.cpp), and the questions asked (edit_dialogue.cpp).
// edit.cpp puts them together.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "mq/tools.h"

namespace mq::tools::editing {

// ---- edit_text.cpp: code page 437 with CR LF <-> UTF-8 with LF

// The program as the user edits it: one UTF-8 line per file line, each
// ending in LF. A Ctrl-Z that ends the file, as DOS files often do, marks
// the end of the data and is no line of text: kept, it would come back as a
// line after the program that the check warns about.
std::string exported_text(std::string_view bytes);

// The edited text as program file bytes: code page 437, CR LF after every
// line. Control characters stay the bytes they are. On a character with no
// code page 437 form, or bytes that are not UTF-8, returns false and says
// where in problem, as "LINE:COLUMN: error: WHAT".
bool imported_bytes(std::string_view text, std::string& bytes, std::string& problem);

// ---- edit_editor.cpp: the user's editor

// Runs the editor command on path through the shell, the path as its own
// argument so that no character in it means anything to the shell. While
// the editor has the terminal, the keyboard's signals go to it alone.
// The terminal's modes come back as they were before the editor, so that an
// editor that ends in raw mode or without echo cannot spoil the question
// that may follow, or the shell after mq.
// Returns the editor's exit status, or -1 when it could not be run.
int run_editor(const char* editor, const char* path);

// ---- edit_signals.cpp: a signal while the private copy exists

// From now until stop_watching_signals, a hang-up, Ctrl-C, quit or kill
// ends mq by that signal after dealing with the copy at path in folder
// (whose lock is held by the descriptor lock): removed, or, once
// keep_on_signals(true), kept by renaming the folder to kept_as and said on
// standard error. Each must fit in PATH_MAX; returns false when one does not.
bool watch_signals(const std::string& path, const std::string& folder, int lock,
                   const std::string& kept_as);

// Whether the copy may now hold the user's work, from the editor's start
// until the text is safe elsewhere.
void keep_on_signals(bool keep);

// Puts back what the signals did before watch_signals.
void stop_watching_signals();

// The watched signals wait while one of these lives, so that a step that
// moves the copy is never cut in two.
class signals_held {
  public:
    signals_held();
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;
    ~signals_held();

  private:
    sigset_t before_;
};

// ---- edit_copy.cpp: the private copy the user edits

// The folder that holds the private copies: $TMPDIR when absolute, else /tmp.
std::string temporary_folder();

// The folders that earlier mq edits of this user left in the temporary
// folder when they were killed are removed: only a folder named
// "mq-edit-PID-XXXXXX" that is provably abandoned work (see open_abandoned
// in toolkit/new_file.h), with the files directly in it. A live edit's
// folder stays, whatever its process id says here. Nothing is followed
// through a link, and nothing deeper is removed.
void remove_leftover_copies(const std::string& temporary);

// The private folder and file the user edits; removed when done, unless
// kept because the text could not go anywhere else. The folder is held as
// work while it is in use: locked by a descriptor that the editor inherits,
// so that it stays held while the editor lives, and marked.
class edit_copy {
  public:
    edit_copy() = default;
    edit_copy(const edit_copy&) = delete;
    edit_copy& operator=(const edit_copy&) = delete;
    ~edit_copy();

    bool make(const std::string& file_name, std::string& reason);
    const std::string& path() const { return path_; }
    bool write(std::string_view text) const;

    // Keeps the copy, as the user last saved it, for good: its folder is
    // renamed out of the leftovers' pattern ("mq-edit-kept-XXXXXX"), so that
    // no later mq edit removes it. Returns where the copy now is.
    std::string keep();

  private:
    std::string temporary_;
    std::string folder_;
    std::string path_;
    int lock_ = -1;
    bool watching_ = false;
    bool kept_ = false;
};

// ---- edit_write_back.cpp: the edited text back in the program file

// The program file as it was when its text was exported to the editor.
struct exported_file {
    bool exists = false;
    struct stat status = {};
    std::string bytes;
};

// Removes what write-backs into target's folder left when they were killed.
void remove_leftover_write_backs(const std::string& target);

// Whether target is still what was exported: nothing where there was
// nothing; else the same file (device and inode), of the same size and
// modification time, holding the same bytes. now gets its status.
bool unchanged_since_export(const std::string& target, const exported_file& was, struct stat& now,
                            bool& exists_now);

// Where a text went when it could not replace the file.
struct write_back_result {
    int error = 0;
    std::string reason;  // what went wrong, for the user
    std::string backup;  // a backup of the old text, left where the old text could not come back
};

// Writes bytes back to target: a new file beside it gets the bytes and the
// mode and owner of the file there now (now; nullptr when there is none),
// reaches the disk, then takes the name in one step. A file with other
// names, or one a sticky folder keeps for its owner, is rewritten where it
// stands instead. A file the user may not write is left alone.
write_back_result write_back(const std::string& target, std::string_view bytes,
                             const struct stat* now, mode_t mode);

// Keeps the user's text where it is not lost: beside the program file, or
// else in the private copy, kept for good. Returns where, as the user reads it.
std::string keep_text(const std::string& target, std::string_view bytes, mode_t mode,
                      edit_copy& copy);

// ---- edit_dialogue.cpp: the questions asked at the terminal

enum class choice : std::uint8_t { edit_again, discard, save, keep };

// After a check that found something: edit again, discard, or (when the
// text can be saved at all) save anyway. Without a terminal, or at the end
// of input before an answer, keep: the text is no one's to throw away.
choice ask_what_now(const edit_console& console, bool can_save);

// After a change made meanwhile: true when the user says to replace the
// file all the same; false without a terminal.
bool replace_anyway(const edit_console& console);

}  // namespace mq::tools::editing

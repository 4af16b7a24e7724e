// mq edit: a program file edited in the user's own editor. The program goes
// to a private temporary copy as UTF-8 with LF line ends; after the editor
// the text is checked, converted back to code page 437 with CR LF, and
// replaces the file in one step, keeping its mode and owner. A file changed
// by someone else meanwhile is not replaced, and a text that cannot be
// written back is kept, never lost: in a file beside the program, or else
// in the private copy, whose place is then said. The pieces are declared in edit.h.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "edit.h"
#include "mq/tools.h"
#include "quil/program_file.h"
#include "quil/program_reader.h"
#include "toolkit/file_rules.h"

namespace mq::tools {

using namespace editing;

const char* chosen_editor() {
    for (const char* variable : {"VISUAL", "EDITOR"}) {
        const char* editor = std::getenv(variable);
        if (editor != nullptr && editor[0] != '\0') return editor;
    }
    return "vi";
}

int edit_command(const char* name, const char* editor, const edit_console& console) {
    std::string file;
    std::string reason;
    if (!program_file_name(name, file, reason)) {
        std::fprintf(console.err, "mq: %s\n", reason.c_str());
        return 2;
    }
    remove_leftover_copies(temporary_folder());
    // A link is followed: the file it leads to is the one replaced.
    std::string target = file;
    struct stat status;
    const bool exists = lstat(file.c_str(), &status) == 0;
    if (exists && S_ISLNK(status.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(file.c_str(), resolved) != nullptr) target = resolved;
    }
    remove_leftover_write_backs(target);
    exported_file exported;
    mode_t mode = 0;
    if (exists && stat(target.c_str(), &status) != 0 && errno == ENOENT) {
        std::fprintf(console.err, "mq: %s: the link leads nowhere\n", file.c_str());
        return 2;
    }
    if (exists) {
        exported.exists = true;
        exported.status = status;
        if (!quil::read_program_file(target.c_str(), exported.bytes, reason)) {
            std::fprintf(console.err, "mq: %s: %s\n", file.c_str(), reason.c_str());
            return 2;
        }
        if (read_only(status)) {
            std::fprintf(console.err, "mq: %s: the file is read-only\n", file.c_str());
            return 2;
        }
        if (may_write(AT_FDCWD, target.c_str(), status) != 0) {
            std::fprintf(console.err, "mq: %s: you may not write this file\n", file.c_str());
            return 2;
        }
        mode = status.st_mode & 07777;
    } else if (errno != ENOENT) {
        std::fprintf(console.err, "mq: %s: %s\n", file.c_str(), std::strerror(errno));
        return 2;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    edit_copy copy;
    const std::string original = exported_text(exported.bytes);
    if (!copy.make(file, reason) || !copy.write(original)) {
        std::fprintf(console.err, "mq: cannot make the copy to edit: %s\n",
                     reason.empty() ? std::strerror(errno) : reason.c_str());
        return 1;
    }
    // From the editor on, the copy may hold the only copy of the user's work.
    keep_on_signals(true);
    for (;;) {
        const int editor_status = run_editor(editor, copy.path().c_str());
        if (editor_status != 0) {
            std::fprintf(console.err, "mq: the editor %s; %s is unchanged\n",
                         editor_status < 0 ? "could not be started" : "failed", file.c_str());
            return 1;
        }
        std::string edited;
        if (!quil::read_program_file(copy.path().c_str(), edited, reason)) {
            // Whatever the editor left (a text too long to take, say) is kept.
            const std::string where = copy.path();
            const std::string kept = copy.keep();
            std::fprintf(console.err, "mq: %s: %s; %s is unchanged; what you saved is in %s\n",
                         where.c_str(), reason.c_str(), file.c_str(), kept.c_str());
            return 1;
        }
        if (edited == original) {
            std::fprintf(console.err, "mq: no changes; %s is unchanged\n", file.c_str());
            return 0;
        }
        std::string converted;
        std::string problem;
        const bool can_save = imported_bytes(edited, converted, problem);
        bool clean = can_save;
        if (!can_save) {
            std::fprintf(console.err, "%s:%s\n", file.c_str(), problem.c_str());
        } else {
            // The check of the edited text, as mq check makes it, less what
            // the .mqcheckrc acknowledges.
            const std::vector<diagnostic> found =
                unacknowledged(check_program(converted), console.err);
            write_diagnostics(console.err, file, found);
            clean = found.empty();
        }
        const choice next = clean ? choice::save : ask_what_now(console, can_save);
        if (next == choice::edit_again) continue;
        if (next == choice::discard) {
            std::fprintf(console.err, "mq: %s is unchanged\n", file.c_str());
            return 1;
        }
        // Unanswered, the text is kept beside the file as a changed file's
        // is, or, where it has no code page 437 form, in the private copy.
        if (next == choice::keep) {
            const std::string kept =
                can_save ? keep_text(target, converted, mode, copy) : copy.keep();
            std::fprintf(console.err, "mq: %s%s is not replaced; your text is in %s\n",
                         console.in == nullptr ? "no terminal to ask what to do, so " : "",
                         file.c_str(), kept.c_str());
            return 1;
        }

        // Someone else's change made while the editor ran is not overwritten
        // unless the user, asked at the terminal, says so.
        struct stat now;
        bool exists_now = false;
        if (!unchanged_since_export(target, exported, now, exists_now)) {
            std::fprintf(console.err, "mq: %s changed while it was being edited\n", file.c_str());
            if (!replace_anyway(console)) {
                const std::string kept = keep_text(target, converted, mode, copy);
                std::fprintf(console.err, "mq: %s is not replaced; your text is in %s\n",
                             file.c_str(), kept.c_str());
                return 1;
            }
        }
        if (exists_now) mode = now.st_mode & 07777;
        const write_back_result written =
            write_back(target, converted, exists_now ? &now : nullptr, mode);
        if (written.error != 0) {
            const std::string kept = keep_text(target, converted, mode, copy);
            std::fprintf(console.err, "mq: cannot write %s: %s%s; your text is in %s\n",
                         file.c_str(), written.reason.c_str(), std::strerror(written.error),
                         kept.c_str());
        }
        if (!written.backup.empty()) {
            std::fprintf(console.err, "mq: the old text of %s is in %s\n", file.c_str(),
                         written.backup.c_str());
        }
        if (written.error != 0) return 1;
        keep_on_signals(false);
        return 0;
    }
}

}  // namespace mq::tools

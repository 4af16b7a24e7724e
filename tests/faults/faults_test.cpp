// Faults injected into every path that changes a file: SAVE, the creator's
// append, COPY to a new name, over a file and in place, DEL, REN, and mq
// edit's copy to edit and its write-back. Each program runs as built, in
// batch mode (mq edit with an editor that changes a word), with the fault
// library preloaded
// (fault_shim.cpp). A first run without a fault counts the calls of each
// kind that change files; then each of those calls in turn fails with
// ENOSPC, EIO and EACCES, or the process is killed just before it (for mq
// edit also hung up on and terminated, which it may catch). After
// every fault each file is its old self or its complete new self, nothing
// else is there, and a run that did not do its work says so. A kill may
// leave a working file whose name carries the dead process's id; the next
// run must then clear it away. A signal mq edit catches keeps the text
// the user saved, in a folder it names, and ends mq by that signal. Apart
// from these, the sweep of such leftovers is run against work that is
// another user's, a live process's, or merely named like it. The tests run
// confined to their scratch folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fresh_directory.h"
#include "tests/toolkit/held_work.h"

namespace {

namespace fs = std::filesystem;

using mq::test_support::abandoned;
using mq::test_support::held_by_a_live_child;
using mq::test_support::keeps_marks;

// Every entry below a folder: a file's bytes, "<dir>" or "-> target".
using tree = std::map<std::string, std::string>;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

tree read_tree(const fs::path& root) {
    tree entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it) {
        const std::string name = it->path().lexically_relative(root).string();
        if (it->is_symlink()) {
            entries[name] = "-> " + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            entries[name] = "<dir>";
        } else {
            entries[name] = read_file(it->path());
        }
    }
    return entries;
}

std::string shown(const tree& entries) {
    std::string text;
    for (const auto& [name, bytes] : entries)
        text += name + "=" + bytes + "\n";
    return text;
}

const char* const kinds[] = {"open",      "write",  "fsync", "fallocate",
                             "ftruncate", "rename", "link",  "unlink"};

struct fault {
    const char* kind;
    long at;
    int error;  // 0: a kill; -N: signal N
};

std::string described(const fault& f) {
    return std::string(f.kind) + " #" + std::to_string(f.at) + " " +
           (f.error == 0  ? "killed"
            : f.error < 0 ? std::string("SIG") + sigabbrev_np(-f.error)
                          : strerrorname_np(f.error));
}

struct outcome {
    bool killed = false;                 // by SIGKILL or the signal sent
    int signal_number = 0;               // the signal that ended it, if one did
    int status = -1;                     // the exit status when not killed
    std::map<std::string, long> report;  // the library's counts, when it ended
    std::string screen;                  // what it wrote on standard output
    std::string errors;                  // what it wrote on standard error
};

// What one path that changes files is given and what it should leave.
struct scenario {
    const char* name;
    std::vector<std::string> command;  // the program (see programs()) and its arguments
    std::string input;                 // its standard input
    bool as_nobody = false;            // run as the user nobody
    void (*prepare)(const fs::path& work);
    tree after;  // work/ after a run without a fault (work/tmp is TMPDIR)
    // A failure may keep these bytes (the user's text, say) in a file it names.
    std::vector<std::string> kept_on_failure = {};
    // Rewritten where it stands, the target cannot be whole after a write
    // fails or a kill comes once its room is reserved: there is nowhere
    // to put a second copy. Such a run must then say that it failed.
    bool in_place = false;
    const char* editor = nullptr;  // VISUAL, for mq edit
    bool catches_signals = false;  // hung up on and terminated at every step too
};

class Faults : public mq::test_support::fresh_directory,
               public ::testing::WithParamInterface<scenario> {
  public:
    Faults() : fresh_directory(true) {}

  protected:
    fs::path work() const { return directory() / "work"; }
    // Made by the editor of mq edit once it has changed the text.
    fs::path edited_mark() const { return directory() / "edited"; }

    void reset(const scenario& s) {
        std::error_code ignored;
        fs::remove_all(work(), ignored);
        fs::remove(edited_mark(), ignored);
        fs::create_directories(work() / "tmp");
        s.prepare(work());
        if (s.as_nobody) {
            fs::permissions(directory(), fs::perms::all);
            fs::permissions(work() / "tmp", fs::perms::all);
            ASSERT_EQ(chown((work() / "tmp").c_str(), 65534, 65534), 0);
            ASSERT_NO_FATAL_FAILURE(copy_programs_for_nobody(s));
        }
    }

    // Where the program and the fault library run from: the build tree, or
    // for the user nobody copies in the test's own folder, since the build
    // tree may lie under a folder that only its owner may enter (root's
    // home, say).
    std::string programs() const { return programs_; }
    std::string fault_library() const { return fault_library_; }

    void copy_programs_for_nobody(const scenario& s) {
        const fs::path copies = directory() / "programs";
        if (programs_ == copies.string()) return;
        fs::create_directory(copies);
        const fs::path library = copies / fs::path(MQ_FAULT_SHIM).filename();
        std::error_code error;
        fs::copy_file(fs::path(MQ_BIN) / s.command[0], copies / s.command[0], error);
        ASSERT_FALSE(error) << s.command[0] << ": " << error.message();
        fs::copy_file(MQ_FAULT_SHIM, library, error);
        ASSERT_FALSE(error) << MQ_FAULT_SHIM << ": " << error.message();
        for (const fs::path& path : {copies, copies / s.command[0], library})
            fs::permissions(path, fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
        programs_ = copies.string();
        fault_library_ = library.string();
    }

    // named: as on a file system that makes no file without a name.
    outcome run(const scenario& s, const std::optional<fault>& f, bool named) {
        const fs::path report = directory() / "report";
        const fs::path screen = directory() / "screen";
        const fs::path errors = directory() / "errors";
        fs::remove(report);
        fs::remove(screen);
        fs::remove(errors);
        const pid_t child = fork();
        if (child < 0) return {};
        if (child == 0) {
            if (chdir(work().c_str()) != 0) _exit(120);
            char input[] = "/tmp/mq_fault_input_XXXXXX";
            const int in = mkstemp(input);
            const bool written = in >= 0 && ::write(in, s.input.data(), s.input.size()) ==
                                                static_cast<ssize_t>(s.input.size());
            if (!written || lseek(in, 0, SEEK_SET) != 0 || dup2(in, 0) < 0) _exit(121);
            unlink(input);
            const int out = open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(122);
            setenv("TMPDIR", (work() / "tmp").c_str(), 1);
            if (s.editor != nullptr) setenv("VISUAL", s.editor, 1);
            setenv("MQ_FAULT_REPORT", report.c_str(), 1);
            setenv("MQ_FAULT_PID", std::to_string(getpid()).c_str(), 1);
            if (f) {
                setenv("MQ_FAULT_CALL", f->kind, 1);
                setenv("MQ_FAULT_AT", std::to_string(f->at).c_str(), 1);
                setenv("MQ_FAULT_ERROR", std::to_string(f->error).c_str(), 1);
            }
            if (named) setenv("MQ_FAULT_NAMED", "1", 1);
            setenv("LD_PRELOAD", fault_library().c_str(), 1);
            if (s.as_nobody && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(123);
            alarm(20);
            std::vector<char*> arguments;
            const std::string program = programs() + "/" + s.command[0];
            for (const std::string& argument : s.command)
                arguments.push_back(const_cast<char*>(argument.c_str()));
            arguments.push_back(nullptr);
            execv(program.c_str(), arguments.data());
            _exit(124);
        }
        int status = 0;
        waitpid(child, &status, 0);
        outcome result;
        if (WIFSIGNALED(status)) result.signal_number = WTERMSIG(status);
        result.killed = result.signal_number == SIGKILL ||
                        (f && f->error < 0 && result.signal_number == -f->error);
        if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
        std::ifstream lines(report);
        std::string kind;
        long count = 0;
        while (lines >> kind >> count)
            result.report[kind] = count;
        result.screen = read_file(screen);
        result.errors = read_file(errors);
        return result;
    }

    // The names a killed run may leave for the next to clear: a new file's
    // hidden name, the name DEL moves a file to before removing it, or mq
    // edit's private folder, each naming the process.
    static bool working_file(const std::string& name) {
        const std::string base = fs::path(name).filename().string();
        if (name.rfind("tmp/mq-edit-kept-", 0) == 0) return false;  // the user's now
        return base.rfind(".mq-copy-", 0) == 0 || base.rfind(".mq-del-", 0) == 0 ||
               base.rfind(".mq-edit-", 0) == 0 ||
               base.rfind(".mq-append-", 0) == 0 || base.rfind("mq-edit-", 0) == 0 ||
               name.rfind("tmp/mq-edit-", 0) == 0;
    }

    // Injects every fault in turn; returns what went wrong, "" when nothing did.
    std::string survive_every_fault(const scenario& s, bool named) {
        reset(s);
        const tree before = read_tree(work());
        const outcome clean = run(s, std::nullopt, named);
        const tree after = read_tree(work());
        if (clean.killed || clean.report.empty()) return "the run without a fault did not end";
        if (after != s.after) {
            return "the run without a fault left\n" + shown(after) + "instead of\n" +
                   shown(s.after);
        }
        std::string problems;
        int injected = 0;
        int survived = 0;
        for (const char* kind : kinds) {
            for (long at = 1; at <= clean.report.at(kind); ++at) {
                for (const int error : {ENOSPC, EIO, EACCES, 0, -SIGHUP, -SIGTERM}) {
                    if (error < 0 && !s.catches_signals) continue;
                    const fault f = {kind, at, error};
                    reset(s);
                    const outcome faulted = run(s, f, named);
                    std::string problem;
                    if (!faulted.killed && faulted.report.empty()) {
                        problem =
                            "the program ended without its report, status " +
                            std::to_string(faulted.status) +
                            (faulted.signal_number != 0
                                 ? std::string(", by SIG") + sigabbrev_np(faulted.signal_number)
                                 : std::string());
                    } else if (!faulted.killed && faulted.report.at("injected") == 0) {
                        continue;  // the path took another way before the call
                    } else {
                        problem = check(s, f, named, before, clean, faulted);
                    }
                    ++injected;
                    if (problem.empty()) {
                        ++survived;
                    } else {
                        problems += described(f) + ": " + problem + "\n";
                    }
                }
            }
        }
        std::printf("%s%s: %d faults injected, %d survived\n", s.name,
                    named ? ", files named first" : "", injected, survived);
        if (injected == 0) problems += "no fault was injected\n";
        return problems;
    }

    // After a signal that mq edit catches: it ended by that signal, and once
    // the editor has changed the text, the text is in the file or in the
    // folder kept for it, which standard error names.
    std::string check_signalled(const scenario& s, const fault& f, const outcome& faulted,
                                const tree& now, bool done) const {
        if (faulted.signal_number != -f.error) return "it did not end by the signal; ";
        if (!fs::exists(edited_mark()) || done) return "";
        for (const auto& [name, bytes] : now) {
            if (name.rfind("tmp/mq-edit-kept-", 0) != 0 || bytes == "<dir>") continue;
            if (std::find(s.kept_on_failure.begin(), s.kept_on_failure.end(), bytes) ==
                s.kept_on_failure.end())
                return name + " is kept but is not the text; ";
            const std::string told = std::string("mq: ended by SIG") + sigabbrev_np(-f.error) +
                                     "; your text is in " + (work() / name).string() + "\n";
            return faulted.errors.find(told) != std::string::npos
                       ? ""
                       : "the kept text is not named: " + faulted.errors + "; ";
        }
        return "the edited text is lost; ";
    }

    // Each file old or new; a working file only after a kill or a failed
    // removal, and gone after the next run.
    std::string check(const scenario& s, const fault& f, bool named, const tree& before,
                      const outcome& clean, const outcome& faulted) {
        const tree now = read_tree(work());
        std::string problems;
        bool leftovers = false;
        // A run that did not do its work says so: by its exit status, or
        // by a message on its last screen.
        const bool said_so = faulted.status != clean.status || faulted.screen != clean.screen;
        // Without its room reserved first, a full disk must leave it whole.
        const bool reserved = clean.report.at("fallocate") > 0;
        const bool cut_short_in_place =
            s.in_place &&
            (std::strcmp(f.kind, "write") == 0 || std::strcmp(f.kind, "ftruncate") == 0) &&
            (f.error != ENOSPC || reserved);
        for (const auto& [name, bytes] : now) {
            const auto old_self = before.find(name);
            const auto new_self = s.after.find(name);
            if ((old_self != before.end() && old_self->second == bytes) ||
                (new_self != s.after.end() && new_self->second == bytes))
                continue;
            if ((faulted.killed || std::strcmp(f.kind, "unlink") == 0) && working_file(name)) {
                leftovers = true;
                continue;
            }
            if (cut_short_in_place && (faulted.killed || said_so)) continue;
            const bool a_kept_text = std::find(s.kept_on_failure.begin(), s.kept_on_failure.end(),
                                               bytes) != s.kept_on_failure.end();
            // A text kept after a failure, or named on standard error.
            if (a_kept_text && (faulted.killed || faulted.status != 0 ||
                                faulted.errors.find(name) != std::string::npos))
                continue;
            // The folder a caught signal keeps the user's text in.
            if (f.error < 0 && name.rfind("tmp/mq-edit-kept-", 0) == 0 && bytes == "<dir>")
                continue;
            problems += name + " is neither its old nor its new self; ";
        }
        for (const auto& [name, bytes] : before) {
            if (now.count(name) == 0 && s.after.count(name) != 0) problems += name + " is gone; ";
        }
        bool done = true;
        for (const auto& [name, bytes] : s.after) {
            const auto found = now.find(name);
            done = done && found != now.end() && found->second == bytes;
        }
        if (!faulted.killed && !done && !said_so)
            problems += "the run did not do its work and ended as if it had; ";
        if (f.error < 0) problems += check_signalled(s, f, faulted, now, done);
        // Where no work can be marked, no leftover is proven abandoned.
        if (leftovers && keeps_marks(work() / "tmp")) {
            run(s, std::nullopt, named);
            for (const auto& [name, bytes] : read_tree(work())) {
                if (working_file(name) && s.after.count(name) == 0)
                    problems += name + " is left after the next run; ";
            }
        }
        return problems;
    }

    std::string programs_ = MQ_BIN;
    std::string fault_library_ = MQ_FAULT_SHIM;
};

const std::string program_text = "PRINT\r\nHello\r\nCONCLUSIONS\r\n";
const std::string edited_text = "PRINT\r\nGoodbye\r\nCONCLUSIONS\r\n";
// The edited text as the editor saved it in the private copy.
const std::string edited_copy = "PRINT\nGoodbye\nCONCLUSIONS\n";
// The editor of mq edit: it changes one word, then leaves a mark beside
// the working folder that it has.
const char* const change_a_word = "e() { sed -i s/Hello/Goodbye/ \"$1\" && : > ../edited; }; e";

void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

tree with_tmp(tree entries) {
    entries["tmp"] = "<dir>";
    return entries;
}

// The editor: a program of two lines, then SAVE under P and FINISH.
const std::string save_keys = "PROG\nSTART\nCLS\nEND\nSAVE\nP\nFINISH\n";
const std::string saved = "CLS\r\nEND\r\n";
// The creator: a setup file's name and title, then Yes.
const std::string setup_keys = "KB\nThe title\n\n";
// The disk manager's menu: COPY is its second row, DEL its third, REN its
// fourth; y answers COPY's question. The input ends after the command, so
// that a message that waits for a key is the last screen.
const std::string copy_keys = "\x1b[B\na.txt\nb.txt\ny\n";
const std::string delete_keys = "\x1b[B\x1b[B\na.txt\n";
const std::string rename_keys = "\x1b[B\x1b[B\x1b[B\na.txt\nc.txt\n";

void nothing(const fs::path&) {}
void an_old_program(const fs::path& w) {
    write(w / "P.MQP", program_text);
}
// A last line without its line end, which the append must not join.
void a_program_without_its_last_line_end(const fs::path& w) {
    write(w / "P.MQP", "CLS\r\nEND");
}
void a_program_with_two_names(const fs::path& w) {
    an_old_program(w);
    ASSERT_EQ(link((w / "P.MQP").c_str(), (w / "Q.MQP").c_str()), 0);
}
// Another user's file that this one may write, in a sticky folder.
void a_program_of_another_in_a_sticky_folder(const fs::path& w) {
    an_old_program(w);
    ASSERT_EQ(chmod((w / "P.MQP").c_str(), 0666), 0);
    ASSERT_EQ(chown((w / "P.MQP").c_str(), 1234, 1234), 0);
    ASSERT_EQ(chmod(w.c_str(), 01777), 0);
}
void an_old_setup(const fs::path& w) {
    write(w / "KB.INF", "Old\r\n");
}
void a_source(const fs::path& w) {
    write(w / "a.txt", "new\n");
}
void a_source_and_a_target(const fs::path& w) {
    write(w / "a.txt", "new\n");
    write(w / "b.txt", "old, and longer than the new\n");
}
// A folder the user may not add to, and a target the user may write.
void a_target_of_nobody(const fs::path& w) {
    a_source_and_a_target(w);
    ASSERT_EQ(chown((w / "b.txt").c_str(), 65534, 65534), 0);
}
void two_files(const fs::path& w) {
    write(w / "a.txt", "A\n");
    write(w / "b.txt", "B\n");
}

const tree copied = with_tmp({{"a.txt", "new\n"}, {"b.txt", "new\n"}});

const scenario scenarios[] = {
    {"SaveToANewFile", {"editor"}, save_keys, false, nothing, with_tmp({{"P.MQP", saved}})},
    {"SaveAfterAProgram",
     {"editor"},
     save_keys,
     false,
     an_old_program,
     with_tmp({{"P.MQP", program_text + saved}})},
    {"SaveAfterALastLineWithoutItsEnd",
     {"editor"},
     save_keys,
     false,
     a_program_without_its_last_line_end,
     with_tmp({{"P.MQP", "CLS\r\nEND\r\n" + saved}})},
    {"CreatorToANewFile",
     {"creator"},
     setup_keys,
     false,
     nothing,
     with_tmp({{"KB.INF", "The title\r\n"}})},
    {"CreatorAfterASetup",
     {"creator"},
     setup_keys,
     false,
     an_old_setup,
     with_tmp({{"KB.INF", "Old\r\nThe title\r\n"}})},
    {"CopyToANewName", {"diskmgr"}, copy_keys, false, a_source, copied},
    {"CopyOverAFile", {"diskmgr"}, copy_keys, false, a_source_and_a_target, copied},
    {"CopyInPlace", {"diskmgr"}, copy_keys, true, a_target_of_nobody, copied, {}, true},
    {"Delete", {"diskmgr"}, delete_keys, false, two_files, with_tmp({{"b.txt", "B\n"}})},
    {"Rename",
     {"diskmgr"},
     rename_keys,
     false,
     two_files,
     with_tmp({{"b.txt", "B\n"}, {"c.txt", "A\n"}})},
    // mq edit with an editor that changes one word: the copy to edit, then
    // the file written back; a failed write-back may keep the user's text.
    {"EditExportAndWriteBack",
     {"mq", "edit", "P.MQP"},
     "",
     false,
     an_old_program,
     with_tmp({{"P.MQP", edited_text}}),
     {edited_text, edited_copy},
     false,
     change_a_word,
     true},
    // A file with another name, and one a sticky folder keeps for its
    // owner, are rewritten where they stand; a kill may leave the backup of
    // the old text made first.
    {"EditAHardLinkedFile",
     {"mq", "edit", "P.MQP"},
     "",
     false,
     a_program_with_two_names,
     with_tmp({{"P.MQP", edited_text}, {"Q.MQP", edited_text}}),
     {edited_text, edited_copy, program_text},
     true,
     change_a_word,
     true},
    {"EditInAStickyFolder",
     {"mq", "edit", "P.MQP"},
     "",
     true,
     a_program_of_another_in_a_sticky_folder,
     with_tmp({{"P.MQP", edited_text}}),
     {edited_text, edited_copy, program_text},
     true,
     change_a_word,
     true},
};

TEST_P(Faults, EveryFileIsItsOldOrItsNewSelf) {
    if (GetParam().as_nobody && geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the program as another user";
    // New files made without a name, and, as where the file system cannot,
    // under a hidden name first.
    EXPECT_EQ(survive_every_fault(GetParam(), false), "");
    EXPECT_EQ(survive_every_fault(GetParam(), true), "");
}

INSTANTIATE_TEST_SUITE_P(EveryPath, Faults, ::testing::ValuesIn(scenarios),
                         [](const ::testing::TestParamInfo<scenario>& named) {
                             return std::string(named.param.name);
                         });

// The sweep of leftovers on each path that makes them, against work that is
// not provably abandoned: held by a live process (named after a process id
// that is gone here, as work from another PID namespace looks), another
// user's, or merely named like work; only this user's work that nothing
// holds goes.
class Sweep : public Faults {};

TEST_P(Sweep, TakesOnlyAbandonedWorkOfThisUser) {
    const scenario& s = GetParam();
    if (!keeps_marks(directory())) GTEST_SKIP() << "this file system keeps no marks on files";
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string dead = std::to_string(gone);
    // What this path sweeps: its hidden files, and mq edit's folders.
    const std::string command = s.command[0];
    const std::string prefix = command == "diskmgr" ? ".mq-copy"
                               : command == "mq"    ? ".mq-edit"
                                                    : ".mq-append";
    reset(s);
    const fs::path w = work();
    std::vector<fs::path> goes = {w / (prefix + "-" + dead + "-1")};
    std::vector<fs::path> held = {w / (prefix + "-" + dead + "-2")};
    if (command == "mq") {
        goes.push_back(w / "tmp" / ("mq-edit-" + dead + "-aaaaaa/"));
        held.push_back(w / "tmp" / ("mq-edit-" + dead + "-bbbbbb/"));
    }
    std::vector<fs::path> others = {w / (prefix + "-" + dead + "-3"),
                                    w / "tmp" / ("mq-edit-" + dead + "-cccccc/")};
    ASSERT_TRUE(abandoned(goes));
    ASSERT_TRUE(abandoned(others));
    const bool as_root = geteuid() == 0;
    for (const fs::path& other : others) {
        const fs::path path = other.string().back() == '/' ? other.parent_path() : other;
        if (as_root) {
            ASSERT_EQ(chown(path.c_str(), 1234, 1234), 0);
        } else {
            fs::remove_all(path);  // no other user's work can be made here
        }
    }
    // The user's own files that merely have such names.
    write(w / (prefix + "-3999999-1"), "mine");
    write(w / (prefix + "-3999999-7"), "mine");
    fs::create_directory(w / "tmp" / "mq-edit-3999999-dddddd");
    write(w / "tmp" / "mq-edit-3999999-dddddd" / "P.MQP", "mine");
    int end = -1;
    const pid_t holder = held_by_a_live_child(held, end);
    ASSERT_GT(holder, 0);

    tree wanted = read_tree(w);
    for (const fs::path& path : goes) {
        const std::string name = path.lexically_relative(w).string();
        wanted.erase(name.back() == '/' ? name.substr(0, name.size() - 1) : name);
        wanted.erase(name + (name.back() == '/' ? "" : "/") + "P.MQP");
    }
    for (const auto& [name, bytes] : s.after)
        wanted[name] = bytes;
    const outcome done = run(s, std::nullopt, false);
    close(end);
    waitpid(holder, nullptr, 0);
    EXPECT_FALSE(done.killed);
    EXPECT_EQ(shown(read_tree(w)), shown(wanted));
}

INSTANTIATE_TEST_SUITE_P(EveryPath, Sweep,
                         ::testing::Values(scenarios[1], scenarios[4], scenarios[6], scenarios[10]),
                         [](const ::testing::TestParamInfo<scenario>& named) {
                             return std::string(named.param.name);
                         });

}  // namespace

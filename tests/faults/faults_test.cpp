// Faults injected into every path that changes a file: SAVE, the creator's
// append, COPY to a new name, over a file and in place, DEL, REN, and mq
// edit's copy to edit and its write-back. Each program runs as built, in
// batch mode (mq edit with an editor that changes a word), with the fault
// library preloaded
// (fault_shim.cpp). A first run without a fault counts the calls of each
// kind that change files; then each of those calls in turn fails with
// ENOSPC, EIO and EACCES, or the process is killed just before it. After
// every fault each file is its old self or its complete new self, nothing
// else is there, and a run that did not do its work says so. A kill may
// leave a working file whose name carries the dead process's id; the next
// run must then clear it away. The tests run confined to their scratch
// folder.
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

namespace {

namespace fs = std::filesystem;

// Every entry below a folder: a file's bytes, "<dir>" or "-> target".
using tree = std::map<std::string, std::string>;

tree read_tree(const fs::path& root) {
    tree entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it) {
        const std::string name = it->path().lexically_relative(root).string();
        if (it->is_symlink()) {
            entries[name] = "-> " + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            entries[name] = "<dir>";
        } else {
            std::ifstream in(it->path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            entries[name] = bytes.str();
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
    int error;  // 0: a kill
};

std::string described(const fault& f) {
    return std::string(f.kind) + " #" + std::to_string(f.at) + " " +
           (f.error == 0 ? "killed" : strerrorname_np(f.error));
}

struct outcome {
    bool killed = false;
    int status = -1;                     // the exit status when not killed
    std::map<std::string, long> report;  // the library's counts, when it ended
    std::string screen;                  // what it wrote on standard output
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
};

class Faults : public mq::test_support::fresh_directory,
               public ::testing::WithParamInterface<scenario> {
  public:
    Faults() : fresh_directory(true) {}

  protected:
    fs::path work() const { return directory() / "work"; }

    void reset(const scenario& s) {
        std::error_code ignored;
        fs::remove_all(work(), ignored);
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
        fs::remove(report);
        fs::remove(screen);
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
            const int null = open("/dev/null", O_WRONLY);
            if (out < 0 || null < 0 || dup2(out, 1) < 0 || dup2(null, 2) < 0) _exit(122);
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
        result.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
        std::ifstream lines(report);
        std::string kind;
        long count = 0;
        while (lines >> kind >> count)
            result.report[kind] = count;
        std::ifstream shown(screen, std::ios::binary);
        std::ostringstream bytes;
        bytes << shown.rdbuf();
        result.screen = bytes.str();
        return result;
    }

    // The names a killed run may leave for the next to clear: a new file's
    // hidden name, or mq edit's private folder, each naming the process.
    static bool working_file(const std::string& name) {
        const std::string base = fs::path(name).filename().string();
        return base.rfind(".mq-copy-", 0) == 0 || base.rfind(".mq-edit-", 0) == 0 ||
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
                for (const int error : {ENOSPC, EIO, EACCES, 0}) {
                    const fault f = {kind, at, error};
                    reset(s);
                    const outcome faulted = run(s, f, named);
                    std::string problem;
                    if (!faulted.killed && faulted.report.empty()) {
                        problem = "the program ended without its report, status " +
                                  std::to_string(faulted.status);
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
            if (!faulted.killed && faulted.status != 0 &&
                std::find(s.kept_on_failure.begin(), s.kept_on_failure.end(), bytes) !=
                    s.kept_on_failure.end())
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
        if (leftovers) {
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
     {edited_text, "PRINT\nGoodbye\nCONCLUSIONS\n"},
     false,
     "sed -i s/Hello/Goodbye/"},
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

}  // namespace

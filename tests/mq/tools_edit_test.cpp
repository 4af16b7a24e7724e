// mq edit with a scripted editor: the copy the editor gets, the check after
// it, the question on a problem, and the file written back or left alone;
// a change made meanwhile is never overwritten, and a text that cannot be
// written back is kept. Every mq edit runs in a child shut in to the
// test's folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/mq/tools_fixture.h"
#include "tests/support/confined_child.h"
#include "tests/toolkit/held_work.h"

namespace mq::tools {
namespace {

namespace fs = std::filesystem;

const std::string clean = saved({"PRINT", "Caf\x82", "CONCLUSIONS", "END"});

using test_support::child_options;
using test_support::held_by_a_live_child;
using test_support::in_confined_child;
using test_support::keeps_marks;
using test_support::not_confined;

class Edit : public InTempDirectory {
  protected:
    void SetUp() override {
        InTempDirectory::SetUp();
        char pattern[] = "/tmp/mq_edit_tmp_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        temporary = pattern;
        const std::string probe = in_confined_child(options(), [] { return std::string("ok"); });
        if (probe.rfind(not_confined, 0) == 0) GTEST_SKIP() << probe;
        ASSERT_EQ(probe, "ok");
    }
    void TearDown() override {
        fs::remove_all(temporary);
        InTempDirectory::TearDown();
    }

    // A child that may change only the working directory and the temporary folder.
    child_options options() const {
        child_options o;
        o.writable = {directory().string(), temporary.string()};
        return o;
    }

    // An editor script: it keeps a copy of what it was given in seen.txt,
    // its arguments in arguments.txt, then runs body with the file as $f.
    // Each run adds a line to runs.txt, so that a body can act by turn.
    static void make_editor(const std::string& body) {
        write_file("editor.sh",
                   "for f; do :; done\n"
                   "cp \"$f\" seen.txt\n"
                   "for a; do printf '[%s]' \"$a\"; done > arguments.txt\n"
                   "echo run >> runs.txt\n"
                   "turn=$(wc -l < runs.txt)\n" +
                       body + "\n");
    }

    // mq edit in this process, with TMPDIR the test's temporary folder and
    // the user's answers (none: no terminal).
    tool_result edit_here(const char* name, const char* answers,
                          const char* editor = "sh editor.sh --flag") const {
        setenv("TMPDIR", temporary.c_str(), 1);
        caught_stream out;
        caught_stream err;
        std::FILE* in = answers == nullptr
                            ? nullptr
                            : fmemopen(const_cast<char*>(answers), std::strlen(answers), "r");
        const edit_console console = {in, out.file(), err.file()};
        const int status = edit_command(name, editor, console);
        if (in != nullptr) std::fclose(in);
        return {status, out.text(), err.text()};
    }

    // mq edit through the editor script in a confined child.
    tool_result edit(const char* name, const char* answers = nullptr,
                     const child_options& how = {}) const {
        child_options o = how;
        o.writable = options().writable;
        const std::string text = in_confined_child(o, [&] {
            const tool_result r = edit_here(name, answers);
            return std::to_string(r.status) + "\n" + std::to_string(r.out.size()) + "\n" + r.out +
                   r.err;
        });
        const std::size_t first = text.find('\n');
        const std::size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
        if (second == std::string::npos) return {-1, "", text};
        const std::size_t out_size = std::stoul(text.substr(first + 1, second - first - 1));
        return {std::stoi(text.substr(0, first)), text.substr(second + 1, out_size),
                text.substr(second + 1 + out_size)};
    }

    static mode_t mode_of(const char* path) {
        struct stat status;
        return stat(path, &status) == 0 ? status.st_mode & 07777 : 0;
    }
    static struct stat status_of(const char* path) {
        struct stat status = {};
        stat(path, &status);
        return status;
    }

    fs::path temporary;
};

TEST_F(Edit, TheEditorGetsAPrivateUtf8CopyAndAnUnchangedTextChangesNothing) {
    write_file("p.MQP", clean);
    make_editor(
        "ls -ld \"$(dirname \"$f\")\" | cut -c1-10 > folder.txt; ls -l \"$f\" | cut -c1-10 > "
        "copy.txt");
    const tool_result r = edit("p");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("no changes"), std::string::npos) << r.err;
    EXPECT_EQ(contents("seen.txt"), "PRINT\nCaf\u00e9\nCONCLUSIONS\nEND\n");
    EXPECT_EQ(contents("folder.txt"), "drwx------\n");
    EXPECT_EQ(contents("copy.txt"), "-rw-------\n");
    EXPECT_EQ(contents("p.MQP"), clean);
    const std::string given = contents("arguments.txt");
    EXPECT_EQ(given.rfind("[--flag][/", 0), 0u) << given;
    EXPECT_FALSE(fs::exists(given.substr(9, given.size() - 10))) << "the copy is removed";
}

TEST_F(Edit, AnEditedTextIsWrittenBackInCodePage437WithCrLfKeepingModeAndOwner) {
    write_file("p.MQP", clean);
    ASSERT_EQ(chmod("p.MQP", 0640), 0);
    const bool given_away = chown("p.MQP", 1234, 4321) == 0;  // when run as root
    make_editor("printf 'CLS\\nPRINT\\ncr\\303\\250me \\342\\226\\221\\r\\nCONCLUSIONS' > \"$f\"");
    const tool_result r = edit("p.MQP");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(contents("p.MQP"), saved({"CLS", "PRINT", "cr\x8ame \xb0", "CONCLUSIONS"}));
    EXPECT_EQ(mode_of("p.MQP"), 0640u);
    struct stat status;
    ASSERT_EQ(stat("p.MQP", &status), 0);
    if (given_away) {
        EXPECT_EQ(status.st_uid, 1234u);
        EXPECT_EQ(status.st_gid, 4321u);
    }
    EXPECT_EQ(listing(), "arguments.txt\neditor.sh\np.MQP\nruns.txt\nseen.txt\n");
}

// A Ctrl-Z that ends a file marks the end of its data: it is no line to
// edit, and an edit of such a file is clean.
TEST_F(Edit, ACtrlZThatEndsTheFileIsNoLineOfText) {
    write_file("p.MQP", clean + "\x1a");
    make_editor("sed -i 's/Caf/Tea/' \"$f\"");
    const tool_result r = edit("p");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(contents("seen.txt"), "PRINT\nCaf\u00e9\nCONCLUSIONS\nEND\n");
    EXPECT_EQ(contents("p.MQP"), saved({"PRINT", "Tea\x82", "CONCLUSIONS", "END"}));
}

TEST_F(Edit, AFailingEditorChangesNothing) {
    write_file("p.MQP", clean);
    make_editor("echo CLS > \"$f\"; exit 3");
    const tool_result r = edit("p", "s\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the editor failed; p.MQP is unchanged"), std::string::npos) << r.err;
    EXPECT_EQ(contents("p.MQP"), clean);
}

// A text that cannot be taken back (too long for a program file, say) is
// kept in the private copy, named; the file stays as it was.
TEST_F(Edit, ATextThatCannotBeReadBackIsKept) {
    write_file("p.MQP", clean);
    make_editor("head -c 9000000 /dev/zero | tr '\\0' a > \"$f\"");
    const tool_result r = edit("p");
    EXPECT_EQ(r.status, 1);
    const std::regex kept(
        "p\\.MQP is unchanged; what you saved is in (/[^\n]*/mq-edit-kept-[^/\n]+/p\\.MQP)\n$");
    std::smatch where;
    ASSERT_TRUE(std::regex_search(r.err, where, kept)) << r.err;
    EXPECT_EQ(fs::file_size(where[1].str()), 9000000u);
    EXPECT_EQ(contents("p.MQP"), clean);
}

// A text with a problem: the diagnostics, then the question, answered line
// by line. Without a terminal, or at the end of input before an answer, the
// text is kept beside the file, which stays as it was.
TEST_F(Edit, AProblemAsksWhatNow) {
    make_editor(
        "if [ $turn = 1 ]; then printf 'print\\nhello\\n' > \"$f\"; "
        "else printf 'PRINT\\nhello\\nCONCLUSIONS\\n' > \"$f\"; fi");
    const std::string bad = saved({"print", "hello"});
    const std::string good = saved({"PRINT", "hello", "CONCLUSIONS"});
    const struct {
        const char* answers;  // nullptr: no terminal
        int status;
        std::string file;
        int questions;
        const char* told;  // the last line on standard error
    } cases[] = {
        {nullptr, 1, clean, 0,
         "mq: no terminal to ask what to do, so p.MQP is not replaced; your text is in "
         "p-edited.MQP\n"},
        {"", 1, clean, 1, "mq: p.MQP is not replaced; your text is in p-edited.MQP\n"},
        {"d\n", 1, clean, 1, "mq: p.MQP is unchanged\n"},
        {"s\n", 0, bad, 1, ""},
        {"what\n s\n", 0, bad, 2, ""},
        {"e\n", 0, good, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers == nullptr ? "no terminal" : c.answers);
        write_file("p.MQP", clean);
        fs::remove("runs.txt");
        fs::remove("p-edited.MQP");
        const tool_result r = edit("p", c.answers);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(contents("p.MQP"), c.file);
        EXPECT_EQ(r.err.rfind("p.MQP:1: warning: \"print\" is no statement", 0), 0u) << r.err;
        EXPECT_TRUE(r.err.ends_with(c.told)) << r.err;
        const bool kept = std::string(c.told).find("p-edited.MQP") != std::string::npos;
        EXPECT_EQ(fs::exists("p-edited.MQP"), kept);
        if (kept) {
            EXPECT_EQ(contents("p-edited.MQP"), bad);
        }
        std::size_t asked = 0;
        for (std::size_t at = r.out.find("What now? (e)dit again, (d)iscard, (s)ave anyway");
             at != std::string::npos; at = r.out.find("What now?", at + 1)) {
            ++asked;
        }
        EXPECT_EQ(asked, static_cast<std::size_t>(c.questions)) << r.out;
    }
}

TEST_F(Edit, ACharacterWithoutACodePage437FormIsRefusedByLineAndColumn) {
    const struct {
        const char* text;  // as printf writes it
        const char* error;
    } cases[] = {
        {"PRINT\\n10 \\342\\202\\254\\nCONCLUSIONS\\n",
         "p.MQP:2:4: error: U+20AC has no code page 437 form\n"},
        {"PRINT\\nab\\377\\n", "p.MQP:2:3: error: the text is not UTF-8\n"},
        {"PRINT\\n\\300\\201\\n", "p.MQP:2:1: error: the text is not UTF-8\n"},  // overlong
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        write_file("p.MQP", clean);
        make_editor(std::string("printf '") + c.text + "' > \"$f\"");
        const tool_result r = edit("p", "s\nd\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind(c.error, 0), 0u) << r.err;
        EXPECT_NE(r.err.find("cannot be saved"), std::string::npos) << r.err;
        EXPECT_EQ(contents("p.MQP"), clean);
    }
    // Without a terminal, such a text is kept in the private copy, named.
    const tool_result r = edit("p");
    EXPECT_EQ(r.status, 1);
    const std::regex kept(
        "so p\\.MQP is not replaced; your text is in (/[^\n]*/mq-edit-kept-[^/\n]+/p\\.MQP)\n$");
    std::smatch where;
    ASSERT_TRUE(std::regex_search(r.err, where, kept)) << r.err;
    EXPECT_EQ(contents(where[1]), "PRINT\n\300\201\n");
    EXPECT_EQ(contents("p.MQP"), clean);
}

// A new name starts from an empty program; a name that means something to
// the shell reaches the editor as one plain argument.
TEST_F(Edit, ANewNameStartsEmptyAndReachesTheEditorAsItIs) {
    make_editor("printf 'CONCLUSIONS\\n' > \"$f\"");
    const char* name = "new $(touch bad) 'x";
    const tool_result r = edit(name);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(contents("seen.txt"), "");
    EXPECT_EQ(contents("new $(touch bad) 'x.MQP"), saved({"CONCLUSIONS"}));
    EXPECT_FALSE(fs::exists("bad"));
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(mode_of("new $(touch bad) 'x.MQP"), 0666u & ~mask);

    // Left empty, the new program is not created at all.
    make_editor(":");
    EXPECT_EQ(edit("empty").status, 0);
    EXPECT_FALSE(fs::exists("empty.MQP"));
}

// The file is replaced whole or not at all: a folder put in its place
// meanwhile stays, the text is kept beside it, and no temporary file is
// left; a name as long as a name may be is no obstacle to the temporary
// file beside it.
TEST_F(Edit, TheFileIsReplacedWholeOrNotAtAll) {
    write_file("p.MQP", clean);
    // While the editor runs, something else puts a folder where the file was.
    make_editor("printf 'CONCLUSIONS\\n' > \"$f\"; rm p.MQP; mkdir p.MQP; touch p.MQP/kept");
    const tool_result r = edit("p");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "mq: p.MQP changed while it was being edited\n"
              "mq: p.MQP is not replaced; your text is in p-edited.MQP\n");
    EXPECT_TRUE(fs::exists("p.MQP/kept"));
    EXPECT_EQ(contents("p-edited.MQP"), saved({"CONCLUSIONS"}));
    EXPECT_EQ(listing(), "arguments.txt\neditor.sh\np-edited.MQP\np.MQP\nruns.txt\nseen.txt\n");

    const std::string longest = std::string(NAME_MAX - 4, 'n') + ".MQP";
    write_file(longest.c_str(), clean);
    make_editor("printf 'CONCLUSIONS\\n' > \"$f\"");
    const tool_result long_name = edit(longest.c_str());
    EXPECT_EQ(long_name.status, 0) << long_name.err;
    EXPECT_EQ(contents(longest.c_str()), saved({"CONCLUSIONS"}));
}

TEST_F(Edit, ALinkIsFollowedAndWhatCannotBeEditedIsRefused) {
    write_file("real.MQP", clean);
    fs::create_symlink("real.MQP", "link.MQP");
    make_editor("printf 'CONCLUSIONS\\n' > \"$f\"");
    EXPECT_EQ(edit("link").status, 0);
    EXPECT_TRUE(fs::is_symlink("link.MQP"));
    EXPECT_EQ(contents("real.MQP"), saved({"CONCLUSIONS"}));

    write_file("locked.MQP", clean);
    ASSERT_EQ(chmod("locked.MQP", 0444), 0);
    fs::create_directory("dir.MQP");
    ASSERT_EQ(mkfifo("pipe.MQP", 0600), 0);
    fs::create_symlink("/dev/full", "full.MQP");
    for (const char* name : {"locked", "dir", "pipe", "full", "a/b"}) {
        SCOPED_TRACE(name);
        fs::remove("runs.txt");
        const tool_result r = edit(name);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("mq: "), std::string::npos);
        EXPECT_FALSE(fs::exists("runs.txt")) << "the editor was started";
    }
    EXPECT_EQ(contents("locked.MQP"), clean);
}

// A change someone else makes while the editor runs is never overwritten
// unasked: the user's text goes to a new file beside the program, named,
// and the status is 1. At a terminal the user is asked first and may
// replace the file all the same. Each change below escapes one of the
// comparisons: the size, the time, the file itself, or only the bytes.
TEST_F(Edit, AChangeMadeMeanwhileIsNeverOverwrittenUnasked) {
    const std::string mine = saved({"CLS", "CONCLUSIONS"});
    const struct {
        const char* change;  // shell, while the editor runs
        const char* name;
    } changes[] = {
        {"printf 'X' >> p.MQP", "appended"},
        // The same size and time, in the same file: only the bytes differ.
        {"cp -p p.MQP ref; printf 'T' | dd of=p.MQP bs=1 seek=7 conv=notrunc 2>/dev/null; "
         "touch -r ref p.MQP; rm ref",
         "same size and time"},
        {"cp -p p.MQP other; mv other p.MQP", "another file of the same bytes"},
        {"rm p.MQP", "removed"},
    };
    const struct {
        const char* answers;  // nullptr: no terminal
        int status;
        bool replaced;
    } answers[] = {{nullptr, 1, false}, {"", 1, false}, {"k\n", 1, false}, {"what\nr\n", 0, true}};
    for (const auto& change : changes) {
        for (const auto& answer : answers) {
            SCOPED_TRACE(std::string(change.name) + ", answers " +
                         (answer.answers == nullptr ? "none" : answer.answers));
            for (const auto& entry : fs::directory_iterator("."))
                fs::remove_all(entry.path());
            write_file("p.MQP", clean);
            make_editor(std::string("printf 'CLS\\nCONCLUSIONS\\n' > \"$f\"; ") + change.change +
                        "; cp p.MQP theirs.txt 2>/dev/null; :");
            const tool_result r = edit("p", answer.answers);
            EXPECT_EQ(r.status, answer.status);
            EXPECT_EQ(r.err.rfind("mq: p.MQP changed while it was being edited\n", 0), 0u) << r.err;
            if (answer.replaced) {
                EXPECT_EQ(contents("p.MQP"), mine);
                EXPECT_FALSE(fs::exists("p-edited.MQP"));
            } else {
                EXPECT_NE(r.err.find("mq: p.MQP is not replaced; your text is in p-edited.MQP\n"),
                          std::string::npos)
                    << r.err;
                EXPECT_EQ(contents("p-edited.MQP"), mine);
                EXPECT_EQ(fs::exists("p.MQP"), fs::exists("theirs.txt"));
                EXPECT_EQ(contents("p.MQP"), contents("theirs.txt")) << "their change was lost";
            }
            EXPECT_EQ(r.out.find("(k)eep your text beside it, or (r)eplace it anyway?") !=
                          std::string::npos,
                      answer.answers != nullptr)
                << r.out;
        }
    }

    // A new program that someone else made meanwhile; a kept text never
    // takes the name of a file that is there.
    for (const auto& entry : fs::directory_iterator("."))
        fs::remove_all(entry.path());
    write_file("new-edited.MQP", "older");
    make_editor("printf 'CLS\\nCONCLUSIONS\\n' > \"$f\"; printf 'theirs' > new.MQP");
    const tool_result r = edit("new");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("your text is in new-edited-2.MQP"), std::string::npos) << r.err;
    EXPECT_EQ(contents("new.MQP"), "theirs");
    EXPECT_EQ(contents("new-edited.MQP"), "older");
    EXPECT_EQ(contents("new-edited-2.MQP"), mine);
}

// A file with other names is written where it stands, so that every name
// sees the edit; the backup made first is gone afterwards.
TEST_F(Edit, AFileWithOtherNamesIsWrittenWhereItStands) {
    write_file("p.MQP", clean);
    ASSERT_EQ(chmod("p.MQP", 0640), 0);
    ASSERT_EQ(link("p.MQP", "q.MQP"), 0);
    const ino_t inode = status_of("p.MQP").st_ino;
    make_editor("printf 'CLS\\nCONCLUSIONS\\n' > \"$f\"");
    const tool_result r = edit("p");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string mine = saved({"CLS", "CONCLUSIONS"});
    EXPECT_EQ(contents("p.MQP"), mine);
    EXPECT_EQ(contents("q.MQP"), mine) << "the other name kept the old text";
    EXPECT_EQ(status_of("p.MQP").st_ino, inode);
    EXPECT_EQ(status_of("p.MQP").st_nlink, 2u);
    EXPECT_EQ(mode_of("p.MQP"), 0640u);
    EXPECT_EQ(listing(), "arguments.txt\neditor.sh\np.MQP\nq.MQP\nruns.txt\nseen.txt\n");
}

// Another user's file that this one may not write is refused, even where
// the folder would let it be renamed over; and in a sticky folder, where
// another's file may be written but not replaced, it is written where it
// stands, keeping its owner.
TEST_F(Edit, TheRealUsersPermissionsDecide) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of other users";
    fs::permissions(".", fs::perms::all);
    fs::permissions(temporary, fs::perms::all);
    child_options as_nobody;
    as_nobody.as_nobody = true;

    write_file("p.MQP", clean);  // root's, 0644
    ASSERT_EQ(chmod("p.MQP", 0644), 0);
    make_editor("printf 'CLS\\nCONCLUSIONS\\n' > \"$f\"");
    const tool_result refused = edit("p", nullptr, as_nobody);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "mq: p.MQP: you may not write this file\n");
    EXPECT_FALSE(fs::exists("runs.txt")) << "the editor was started";
    EXPECT_EQ(contents("p.MQP"), clean);

    fs::remove("p.MQP");
    ASSERT_EQ(chmod(".", 01777), 0);
    write_file("p.MQP", clean);
    ASSERT_EQ(chmod("p.MQP", 0666), 0);
    ASSERT_EQ(chown("p.MQP", 1234, 1234), 0);
    const ino_t inode = status_of("p.MQP").st_ino;
    const tool_result sticky = edit("p", nullptr, as_nobody);
    EXPECT_EQ(sticky.status, 0) << sticky.err;
    EXPECT_EQ(contents("p.MQP"), saved({"CLS", "CONCLUSIONS"}));
    EXPECT_EQ(status_of("p.MQP").st_ino, inode);
    EXPECT_EQ(status_of("p.MQP").st_uid, 1234u);
    EXPECT_EQ(listing(), "arguments.txt\neditor.sh\np.MQP\nruns.txt\nseen.txt\n");

    // A file the user may write, in a folder that takes no new file: the
    // write-back fails, says why, and keeps the text elsewhere.
    ASSERT_EQ(chmod(".", 0777), 0);
    fs::remove("p.MQP");
    write_file("p.MQP", clean);
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(chown("p.MQP", nobody->pw_uid, nobody->pw_gid), 0);
    for (const char* made_by_the_editor : {"seen.txt", "arguments.txt", "runs.txt"})
        ASSERT_EQ(chmod(made_by_the_editor, 0666), 0);
    ASSERT_EQ(chmod(".", 0555), 0);
    const tool_result closed = edit("p", nullptr, as_nobody);
    ASSERT_EQ(chmod(".", 0777), 0);
    EXPECT_EQ(closed.status, 1);
    EXPECT_NE(closed.err.find("Permission denied"), std::string::npos) << closed.err;
    EXPECT_NE(closed.err.find("mq-edit-kept-"), std::string::npos) << closed.err;
    EXPECT_EQ(contents("p.MQP"), clean);
}

// On a full disk nothing of the user's text is lost: the program stays as
// it was, and the text is in the private copy, kept for good and named.
// The disk is a small file system mounted in the confined child alone.
TEST_F(Edit, OnAFullDiskTheTextIsKeptAndNamed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "with another name" : "alone");
        // The editor fills the disk once it has saved the text.
        make_editor(
            "i=0; while [ $i -lt 300 ]; do echo CLS; echo PRINT; echo \"line $i\"; i=$((i+1)); "
            "done "
            "> \"$f\"; echo CONCLUSIONS >> \"$f\"; cp \"$f\" mine.txt; "
            "cat /dev/zero > fill 2>/dev/null; true");
        child_options small = options();
        small.prepare = [&] {
            fs::create_directory("disk");
            if (mount("tmpfs", "disk", "tmpfs", 0, "size=256k") != 0)
                return std::string("mount: ") + std::strerror(errno);
            fs::copy_file("editor.sh", "disk/editor.sh");
            if (chdir("disk") != 0) return std::string("chdir");
            write_file("p.MQP", clean);
            if (linked && link("p.MQP", "q.MQP") != 0) return std::string("link");
            return std::string();
        };
        const std::string seen = in_confined_child(small, [&] {
            const tool_result r = edit_here("p", nullptr);
            const std::regex kept("your text is in (/[^\n]*/mq-edit-kept-[^/\n]+/p\\.MQP)\n");
            std::smatch where;
            std::string told = "not named";
            if (std::regex_search(r.err, where, kept)) {
                told = contents(where[1]) == contents("mine.txt") ? "kept whole" : "kept cut";
            }
            return std::to_string(r.status) + " " + told + " " +
                   (contents("p.MQP") == clean ? "unchanged" : "changed") + " " +
                   (!linked || contents("q.MQP") == clean ? "other-unchanged" : "other-changed") +
                   " " + (fs::exists("p-backup.MQP") ? "backup-left" : "") + "|" + r.err;
        });
        EXPECT_EQ(seen.substr(0, seen.find('|')), "1 kept whole unchanged other-unchanged ")
            << seen;
        EXPECT_NE(seen.find("mq: cannot write p.MQP: "), std::string::npos) << seen;
        EXPECT_NE(seen.find("No space left on device"), std::string::npos) << seen;
    }
    // The kept copy is no leftover: a later mq edit keeps it.
    make_editor(":");
    EXPECT_EQ(edit("other").status, 0);
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(temporary)) {
        EXPECT_EQ(entry.path().filename().string().rfind("mq-edit-kept-", 0), 0u);
        ++kept;
    }
    EXPECT_EQ(kept, 2);
}

// An mq edit in a process of its own, its own process group with its
// editor, started from a confined child: standard error goes to err.txt,
// the answers come from answers (-1: no terminal), and the editor script
// finds the process's id in $MQ_TEST_EDIT.
pid_t start_edit(const char* name, int answers, const std::string& temporary) {
    const pid_t edit = fork();
    if (edit != 0) return edit;
    setpgid(0, 0);
    const rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (err < 0 || dup2(err, 2) < 0) _exit(120);
    setenv("TMPDIR", temporary.c_str(), 1);
    setenv("MQ_TEST_EDIT", std::to_string(getpid()).c_str(), 1);
    std::FILE* out = std::fopen("out.txt", "w");
    std::FILE* in = answers < 0 ? nullptr : fdopen(answers, "r");
    setvbuf(out, nullptr, _IONBF, 0);
    const edit_console console = {in, out, stderr};
    _exit(edit_command(name, "sh editor.sh", console));
}

// Waits, for at most ten seconds, until ready() holds.
bool wait_until(const std::function<bool()>& ready) {
    for (int tries = 0; tries < 10000; ++tries) {
        if (ready()) return true;
        usleep(1000);
    }
    return false;
}

// How a process ended, as a test reads it: "exit N" or "signal NAME".
std::string ending(int status) {
    return WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                             : std::string("signal ") + sigabbrev_np(WTERMSIG(status));
}

// A hang-up, a kill, Ctrl-C or quit once the editor has had the copy keeps
// it, with what the user saved, as mq-edit-kept-..., says where, and ends
// mq by the signal. Ctrl-C and quit while the editor runs are the editor's.
TEST_F(Edit, ASignalKeepsTheSavedTextAndEndsMqByIt) {
    const struct {
        int signal_number;
        bool at_the_question;  // else from the editor, once it has saved
        const char* ended;
    } cases[] = {
        {SIGHUP, false, "signal HUP"}, {SIGTERM, false, "signal TERM"},
        {SIGHUP, true, "signal HUP"},  {SIGTERM, true, "signal TERM"},
        {SIGINT, true, "signal INT"},  {SIGQUIT, true, "signal QUIT"},
        {SIGINT, false, "exit 0"},     {SIGQUIT, false, "exit 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(sigabbrev_np(c.signal_number)) +
                     (c.at_the_question ? " at the question" : " from the editor"));
        fs::remove_all(temporary);
        fs::create_directory(temporary);
        fs::remove("out.txt");
        write_file("p.MQP", clean);
        const std::string text = c.at_the_question ? "print\nhello\n" : "CLS\nCONCLUSIONS\n";
        make_editor(std::string("printf '") +
                    (c.at_the_question ? "print\\nhello" : "CLS\\nCONCLUSIONS") + "\\n' > \"$f\"" +
                    (c.at_the_question ? ""
                                       : std::string("; kill -") + sigabbrev_np(c.signal_number) +
                                             " $MQ_TEST_EDIT"));
        const std::string seen = in_confined_child(options(), [&] {
            int answers[2];
            if (pipe(answers) != 0) return std::string("no pipe");
            const pid_t edit = start_edit("p", answers[0], temporary.string());
            close(answers[0]);
            if (c.at_the_question) {
                if (!wait_until(
                        [] { return contents("out.txt").find("What now?") != std::string::npos; }))
                    return std::string("never asked");
                kill(edit, c.signal_number);
            }
            int status = 0;
            waitpid(edit, &status, 0);
            close(answers[1]);
            return ending(status);
        });
        EXPECT_EQ(seen, c.ended);
        const std::string err = contents("err.txt");
        std::string left;
        for (const auto& entry : fs::directory_iterator(temporary))
            left += entry.path().filename().string() + " ";
        if (std::strcmp(c.ended, "exit 0") == 0) {
            EXPECT_EQ(contents("p.MQP"), saved({"CLS", "CONCLUSIONS"})) << err;
            EXPECT_EQ(left, "");
            continue;
        }
        EXPECT_EQ(contents("p.MQP"), clean);
        const std::regex told(std::string("^(p\\.MQP:.*\n)*mq: ended by SIG") +
                              sigabbrev_np(c.signal_number) + "; your text is in (" +
                              temporary.string() + "/mq-edit-kept-[^/\n]{6}/p\\.MQP)\n$");
        std::smatch where;
        ASSERT_TRUE(std::regex_search(err, where, told)) << err;
        EXPECT_EQ(contents(where[2]), text);
        EXPECT_EQ(left, fs::path(where[2].str()).parent_path().filename().string() + " ");
    }
}

// What an mq edit killed by SIGKILL leaves in the temporary folder goes
// with the next mq edit once nothing holds it, and nothing else goes: not a
// folder that merely has such a name, nor one held by a live process, even
// one whose id no process here has (as from another PID namespace), nor
// the folder of a killed mq edit whose editor still runs.
TEST_F(Edit, TheNextEditRemovesOnlyWhatAKilledOneLeft) {
    if (!keeps_marks(temporary)) GTEST_SKIP() << "this file system keeps no marks on folders";
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const fs::path t = temporary;
    const std::string dead = "mq-edit-" + std::to_string(gone);
    fs::create_directory(t / (dead + "-a1b2c3"));
    write_file(t / (dead + "-a1b2c3") / "p.MQP", "the user's own");
    fs::create_directory(t / "mq-edit-kept-g7h8i9");
    write_file(t / "mq-edit-kept-g7h8i9" / "p.MQP", "kept");
    fs::create_directory(t / "elsewhere");
    write_file(t / "elsewhere" / "p.MQP", "not ours");
    fs::create_directory_symlink(t / "elsewhere", t / (dead + "-linked"));
    write_file(t / (dead + "-file"), "a file");
    const std::string before = listing_of(t);

    // The killed edit's editor saves, kills mq, and waits on hold.fifo.
    ASSERT_EQ(mkfifo("hold.fifo", 0600), 0);
    make_editor(
        "if [ \"$MQ_TEST_EDIT\" ]; then printf 'CLS\\n' > \"$f\"; kill -KILL $MQ_TEST_EDIT; "
        "timeout 10 cat hold.fifo > /dev/null; fi");
    const std::string held = dead + "-live01";
    const std::string seen = in_confined_child(options(), [&] {
        const pid_t killed = start_edit("p", -1, t.string());
        int status = 0;
        waitpid(killed, &status, 0);
        if (ending(status) != "signal KILL") return "the edit ended by " + ending(status);
        // Work held by a live process, under the id of one that is gone.
        int end = -1;
        const pid_t holder = held_by_a_live_child({t / (held + "/")}, end);
        if (holder < 0) return std::string("no holder");
        const std::string killed_copy = "mq-edit-" + std::to_string(killed) + "-";
        std::string report;
        unsetenv("MQ_TEST_EDIT");
        const auto next_edit = [&] {
            const tool_result r = edit_here("other", nullptr);
            const std::string names = listing_of(t);
            report += std::to_string(r.status) + ":" +
                      (names.find(killed_copy) != std::string::npos ? "killed " : "") +
                      (names.find(held) != std::string::npos ? "held " : "") + "| ";
            return names;
        };
        next_edit();
        // The editor of the killed edit ends, and so does the holder.
        close(open("hold.fifo", O_WRONLY));
        if (!wait_until([&] { return kill(-killed, 0) != 0; })) return std::string("editor lives");
        close(end);
        waitpid(holder, nullptr, 0);
        return report + next_edit();
    });
    EXPECT_EQ(seen, "0:killed held | 0:| " + before) << seen;
}

}  // namespace
}  // namespace mq::tools

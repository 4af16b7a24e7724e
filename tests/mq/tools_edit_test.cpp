// mq edit with a scripted editor: the copy the editor gets, the check after
// it, the question on a problem, and the file written back or left alone;
// a change made meanwhile is never overwritten, and a text that cannot be
// written back is kept. Every mq edit runs in a child shut in to the
// test's folders.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "tests/mq/tools_fixture.h"
#include "tests/support/confined_child.h"

namespace mq::tools {
namespace {

namespace fs = std::filesystem;

const std::string clean = saved({"PRINT", "Caf\x82", "CONCLUSIONS", "END"});

using test_support::child_options;
using test_support::in_confined_child;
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
            return std::to_string(r.status) + "\n" + std::to_string(r.out.size()) + "\n" +
                   r.out + r.err;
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

// A text with a problem: the diagnostics, then the question, answered line
// by line; without a terminal or at the end of input the edit is discarded.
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
    } cases[] = {
        {nullptr, 1, clean, 0}, {"", 1, clean, 1},         {"d\n", 1, clean, 1},
        {"s\n", 0, bad, 1},     {"what\n s\n", 0, bad, 2}, {"e\n", 0, good, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers == nullptr ? "no terminal" : c.answers);
        write_file("p.MQP", clean);
        fs::remove("runs.txt");
        const tool_result r = edit("p", c.answers);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(contents("p.MQP"), c.file);
        EXPECT_EQ(r.err.rfind("p.MQP:1: warning: \"print\" is no statement", 0), 0u) << r.err;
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
    EXPECT_EQ(listing(),
              "arguments.txt\neditor.sh\np-edited.MQP\np.MQP\nruns.txt\nseen.txt\n");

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

}  // namespace
}  // namespace mq::tools

// The interpreter's commands on a fresh directory: what each one does to the
// files, what it says, the questions it asks, and what it never does.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "disk_fixture.h"

namespace mq::diskmgr {
namespace {

using file_list = std::vector<std::pair<std::string, std::string>>;

const std::string standard_tree = "a.txt=A\nb.txt=BB\nsub/\nsub/c.txt=CCC\n";
const std::string none_copied = "        0 file(s) copied";
const std::string one_copied = "        1 file(s) copied";
const std::string two_copied = "        2 file(s) copied";
const std::string duplicate = "Duplicate file name or file not found";
const std::string delete_all = "All files in directory will be deleted!";

// Each test, and each case of a table, starts with a.txt, b.txt and
// sub/c.txt, and perhaps a few more files.
class Commands : public InTempDirectory {
  protected:
    void SetUp() override {
        InTempDirectory::SetUp();
        reset({});
    }
    // The standard files and the extra ones; a name ending in / is a
    // directory, and "name->target" a link.
    static void reset(const file_list& extra) {
        for (const auto& entry : fs::directory_iterator("."))
            fs::remove_all(entry.path());
        write_file("a.txt", "A");
        write_file("b.txt", "BB");
        fs::create_directory("sub");
        write_file("sub/c.txt", "CCC");
        for (const auto& [name, bytes] : extra) {
            if (name.back() == '/') {
                fs::create_directory(name);
            } else if (bytes.rfind("->", 0) == 0) {
                fs::remove(name);
                fs::create_symlink(bytes.substr(2), name);
            } else {
                write_file(name, bytes);
            }
        }
    }
    std::string here() const { return fs::canonical(directory_).string(); }
};

struct command_case {
    file_list extra;
    typed_command command;
    std::string keys;
    bool succeeded;
    std::string screen;
    std::string tree;  // afterwards
};

void check_cases(const std::vector<command_case>& cases, void (*reset)(const file_list&)) {
    for (const command_case& c : cases) {
        SCOPED_TRACE(c.command.described() + " (keys \"" + c.keys + "\")");
        reset(c.extra);
        const command_result result = run_typed(c.command, c.keys);
        EXPECT_EQ(result.succeeded, c.succeeded);
        EXPECT_EQ(result.screen, c.screen);
        EXPECT_EQ(InTempDirectory::tree(), c.tree);
    }
}

TEST_F(Commands, FailuresSayWhyAndTouchNothing) {
    const struct {
        typed_command command;
        std::string screen;
    } cases[] = {
        {copy_cmd("", ""), "Required parameter missing"},
        {copy_cmd("", "b.txt"), "Required parameter missing"},
        {copy_cmd("/y", "x"), "File not found - /y\n" + none_copied},
        {copy_cmd("nothere", "b.txt"), "File not found - nothere\n" + none_copied},
        {copy_cmd("A.TXT", "x"), "File not found - A.TXT\n" + none_copied},
        {copy_cmd("*.zip", "x"), "File not found - *.zip\n" + none_copied},
        {copy_cmd("a.txt b.txt", "sub"), "File not found - a.txt b.txt\n" + none_copied},
        {quiet(copy_cmd("nodir\\*.txt", "x")), "File not found - nodir\\*.txt"},
        {copy_cmd("a.txt", "a.txt"), "File cannot be copied onto itself\n" + none_copied},
        {copy_cmd("a.txt", ""), "File cannot be copied onto itself\n" + none_copied},
        {copy_cmd("C:a.txt", "c:"), "File cannot be copied onto itself\n" + none_copied},
        {copy_cmd("a.txt", "nodir\\x"), "Path not found\n" + none_copied},
        {copy_cmd("a.txt", std::string(5000, 'x')), "Path not found\n" + none_copied},
        {del_cmd(""), "Required parameter missing"},
        {del_cmd("a.txt b.txt"), "File not found"},
        {del_cmd("nothere"), "File not found"},
        {del_cmd("*.zip"), "File not found"},
        {del_cmd("nodir\\*.txt"), "File not found"},
        {del_cmd("/q"), "File not found"},
        {ren_cmd("", ""), "Required parameter missing"},
        {ren_cmd("a.txt", ""), "Required parameter missing"},
        {ren_cmd("", "a.txt"), "Required parameter missing"},
        {ren_cmd("a.txt", "sub\\z"), "Invalid parameter"},
        {ren_cmd("a.txt", "sub/z"), "Invalid parameter"},
        {ren_cmd("a.txt", "c:z"), "Invalid parameter"},
        {ren_cmd("nothere", "z"), duplicate},
        {ren_cmd("nodir\\a.txt", "z"), duplicate},
        {ren_cmd("a.txt", "b.txt"), duplicate},
        {ren_cmd("sub", "z"), duplicate},
        {ren_cmd("*.txt", "b.txt"), duplicate + "\n" + duplicate},
        {dir_cmd("a.txt b.txt"), " Directory of " + here() + "\nFile not found"},
        {dir_cmd("nodir\\x"), "File not found"},
        {dir_cmd("/x"), " Directory of /\nFile not found"},
        {dir_cmd("*.zip"), " Directory of " + here() + "\nFile not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.described());
        const command_result result = run_typed(c.command);
        EXPECT_FALSE(result.succeeded);
        EXPECT_EQ(result.screen, c.screen);
        EXPECT_EQ(tree(), standard_tree);
    }
}

TEST_F(Commands, CopyMakesTheNamedCopies) {
    check_cases(
        {
            {{},
             copy_cmd("a.txt", "c.txt"),
             "",
             true,
             one_copied,
             "a.txt=A\nb.txt=BB\nc.txt=A\nsub/\nsub/c.txt=CCC\n"},
            {{},
             quiet(copy_cmd("a.txt", "c.txt")),
             "",
             true,
             "",
             "a.txt=A\nb.txt=BB\nc.txt=A\nsub/\nsub/c.txt=CCC\n"},
            {{},
             copy_cmd("a.txt", "my copy"),
             "",
             true,
             one_copied,
             "a.txt=A\nb.txt=BB\nmy copy=A\nsub/\nsub/c.txt=CCC\n"},
            {{},
             copy_cmd("a.txt", "sub"),
             "",
             true,
             one_copied,
             "a.txt=A\nb.txt=BB\nsub/\nsub/a.txt=A\nsub/c.txt=CCC\n"},
            {{},
             copy_cmd("a.txt", "C:sub\\"),
             "",
             true,
             one_copied,
             "a.txt=A\nb.txt=BB\nsub/\nsub/a.txt=A\nsub/c.txt=CCC\n"},
            {{},
             copy_cmd("a.txt", "sub\\new"),
             "",
             true,
             one_copied,
             "a.txt=A\nb.txt=BB\nsub/\nsub/c.txt=CCC\nsub/new=A\n"},
            {{},
             copy_cmd("sub\\c.txt", ""),
             "",
             true,
             one_copied,
             "a.txt=A\nb.txt=BB\nc.txt=CCC\nsub/\nsub/c.txt=CCC\n"},
            {{},
             copy_cmd("sub", "."),
             "",
             true,
             one_copied,
             "a.txt=A\nb.txt=BB\nc.txt=CCC\nsub/\nsub/c.txt=CCC\n"},
            {{},
             copy_cmd("*.TXT", "sub"),
             "",
             true,
             two_copied,
             "a.txt=A\nb.txt=BB\nsub/\nsub/a.txt=A\nsub/b.txt=BB\nsub/c.txt=CCC\n"},
            {{},
             copy_cmd("*.txt", "*.bak"),
             "",
             true,
             two_copied,
             "a.bak=A\na.txt=A\nb.bak=BB\nb.txt=BB\nsub/\nsub/c.txt=CCC\n"},
            {{{".hidden", "H"}},
             copy_cmd("*.*", "sub"),
             "",
             true,
             two_copied,
             ".hidden=H\na.txt=A\nb.txt=BB\nsub/\nsub/a.txt=A\nsub/b.txt=BB\nsub/c.txt=CCC\n"},
            // Through a link to a file: the file it names gets the bytes.
            {{{"l", "->b.txt"}},
             copy_cmd("a.txt", "l"),
             "y\r",
             true,
             "Overwrite l (Yes/No/All)? y\n" + one_copied,
             "a.txt=A\nb.txt=A\nl->b.txt\nsub/\nsub/c.txt=CCC\n"},
        },
        reset);
}

TEST_F(Commands, CopyAsksBeforeOverwriting) {
    const std::string question = "Overwrite a.txt (Yes/No/All)?";
    check_cases(
        {
            {{},
             copy_cmd("b.txt", "a.txt"),
             "y\r",
             true,
             question + " y\n" + one_copied,
             "a.txt=BB\nb.txt=BB\nsub/\nsub/c.txt=CCC\n"},
            {{},
             copy_cmd("b.txt", "a.txt"),
             "n\r",
             true,
             question + " n\n" + none_copied,
             standard_tree},
            // The answer is a line: its first letter counts, and an empty
            // line or another letter asks again. The question is never sent
            // where the normal output goes.
            {{},
             quiet(copy_cmd("b.txt", "a.txt")),
             "x\r\rYes\r",
             true,
             question + " x\n" + question + "\n" + question + " Yes",
             "a.txt=BB\nb.txt=BB\nsub/\nsub/c.txt=CCC\n"},
            {{},
             copy_cmd("a.txt", "sub\\c.txt"),
             "y\r",
             true,
             "Overwrite sub/c.txt (Yes/No/All)? y\n" + one_copied,
             "a.txt=A\nb.txt=BB\nsub/\nsub/c.txt=A\n"},
            {{{"a.bak", "old"}, {"b.bak", "old"}},
             copy_cmd("*.txt", "*.bak"),
             "a\r",
             true,
             "Overwrite a.bak (Yes/No/All)? a\n" + two_copied,
             "a.bak=A\na.txt=A\nb.bak=BB\nb.txt=BB\nsub/\nsub/c.txt=CCC\n"},
            {{{"a.bak", "old"}, {"b.bak", "old"}},
             copy_cmd("*.txt", "*.bak"),
             "n\ry\r",
             true,
             "Overwrite a.bak (Yes/No/All)? n\nOverwrite b.bak (Yes/No/All)? y\n" + one_copied,
             "a.bak=old\na.txt=A\nb.bak=BB\nb.txt=BB\nsub/\nsub/c.txt=CCC\n"},
            // The input ends, before a line or in the middle of one: nothing
            // is overwritten and the copy stops.
            {{},
             copy_cmd("b.txt", "a.txt"),
             "",
             false,
             question + "\n" + none_copied,
             standard_tree},
            {{},
             copy_cmd("b.txt", "a.txt"),
             "y",
             false,
             question + " y\n" + none_copied,
             standard_tree},
        },
        reset);
}

TEST_F(Commands, NothingTypedForAnAnswerIsLeftForTheNextReader) {
    for (const typed_command& command : {copy_cmd("b.txt", "a.txt"), del_cmd("*.*")}) {
        SCOPED_TRACE(command.described());
        reset({});
        script_console console;
        console.type("n\rZ");
        ASSERT_TRUE(run_command(command.built()));
        EXPECT_EQ(read_key(), 'Z');
        EXPECT_EQ(tree(), standard_tree);
    }
}

TEST_F(Commands, AFailedCopyLeavesTheTargetAsItWas) {
    check_cases(
        {
            // A full disk.
            {{{"full", "->/dev/full"}},
             copy_cmd("a.txt", "full"),
             "y\r",
             false,
             "Overwrite full (Yes/No/All)? y\nInsufficient disk space\n" + none_copied,
             "a.txt=A\nb.txt=BB\nfull->/dev/full\nsub/\nsub/c.txt=CCC\n"},
            // A source that cannot be read: the old target keeps its bytes
            // and no temporary file is left behind.
            {{{"mem", "->/proc/self/mem"}},
             copy_cmd("mem", "b.txt"),
             "y\r",
             false,
             "Overwrite b.txt (Yes/No/All)? y\nGeneral failure\n" + none_copied,
             "a.txt=A\nb.txt=BB\nmem->/proc/self/mem\nsub/\nsub/c.txt=CCC\n"},
            // A second file that fails stops the copy after the first.
            {{{"b.txt", "->/proc/self/mem"}},
             copy_cmd("*.txt", "sub"),
             "",
             false,
             "General failure\n" + one_copied,
             "a.txt=A\nb.txt->/proc/self/mem\nsub/\nsub/a.txt=A\nsub/c.txt=CCC\n"},
            // A directory where the new name should go.
            {{{"a.bak/", ""}},
             copy_cmd("a.txt", "*.bak"),
             "",
             false,
             "Access denied\n" + none_copied,
             "a.bak/\na.txt=A\nb.txt=BB\nsub/\nsub/c.txt=CCC\n"},
            // A link to the source is the source.
            {{{"l", "->a.txt"}},
             copy_cmd("a.txt", "l"),
             "",
             false,
             "File cannot be copied onto itself\n" + none_copied,
             "a.txt=A\nb.txt=BB\nl->a.txt\nsub/\nsub/c.txt=CCC\n"},
        },
        reset);
}

TEST_F(Commands, CopyKeepsTheModificationTime) {
    const timespec times[2] = {{1000000000, 0}, {1234567890, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, "a.txt", times, 0), 0);
    ASSERT_TRUE(run_typed(copy_cmd("a.txt", "sub")).succeeded);
    struct stat copied;
    ASSERT_EQ(stat("sub/a.txt", &copied), 0);
    EXPECT_EQ(copied.st_mtim.tv_sec, 1234567890);
    EXPECT_EQ(copied.st_mtim.tv_nsec, 123456789);
}

TEST_F(Commands, CopyTakesEveryByteWhateverTheSourceSaysItsSizeIs) {
    // Files in /proc say they are empty and hold text, which the kernel's own
    // copy refuses or misses: their bytes must come by reading. A large file
    // takes more than one step of any copy loop.
    const std::string large(3 << 20, 'L');
    write_file("large", large + "end");
    EXPECT_TRUE(run_typed(copy_cmd("/proc/version", "version")).succeeded);
    EXPECT_TRUE(run_typed(copy_cmd("large", "large.copy")).succeeded);
    EXPECT_NE(contents("version"), "");
    EXPECT_EQ(contents("version"), contents("/proc/version"));
    EXPECT_EQ(contents("large.copy"), large + "end");
}

mode_t mode_of(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST_F(Commands, CopyRefusesAReadOnlyTargetAsDeleteDoes) {
    // No write permission bit: read-only, for root too, directly or through a link.
    for (const std::string target : {"b.txt", "l"}) {
        SCOPED_TRACE(target);
        reset({{"l", "->b.txt"}});
        ASSERT_EQ(chmod("b.txt", 0444), 0);
        const command_result result = run_typed(copy_cmd("a.txt", target), "y\r");
        EXPECT_FALSE(result.succeeded);
        EXPECT_EQ(result.screen, "Access denied\n" + none_copied);
        EXPECT_EQ(tree(), "a.txt=A\nb.txt=BB\nl->b.txt\nsub/\nsub/c.txt=CCC\n");
        EXPECT_EQ(mode_of("b.txt"), 0444u);
        EXPECT_EQ(run_typed(del_cmd("b.txt")).screen, "Access denied");
    }
}

TEST_F(Commands, CopyRefusesATargetTheUserMayNotWrite) {
    // Writable by its group alone: neither its owner (where the tests do not
    // run as root) nor nobody may write it, though the directory lets
    // anyone replace it. DEL removes it all the same, as the directory
    // allows.
    reset({{"l", "->b.txt"}});
    ASSERT_EQ(chmod("b.txt", 0464), 0);
    struct stat before;
    ASSERT_EQ(stat("b.txt", &before), 0);
    const std::string seen = in_child(true, [] {
        std::string report;
        for (const typed_command& command : {copy_cmd("a.txt", "b.txt"), copy_cmd("a.txt", "l")})
            report += command.described() + ": " + run_typed(command, "y\r").screen + "\n";
        report += "b.txt=" + contents("b.txt") + "\n";
        return report + "del: " + run_typed(del_cmd("b.txt")).screen;
    });
    EXPECT_EQ(seen, "copy [a.txt] [b.txt]: Access denied\n" + none_copied +
                        "\ncopy [a.txt] [l]: Access denied\n" + none_copied + "\nb.txt=BB\ndel: ");
    EXPECT_EQ(tree(), "a.txt=A\nl->b.txt\nsub/\nsub/c.txt=CCC\n");
}

TEST_F(Commands, AReplacedTargetKeepsItsPermissionsAndANewOneTakesTheSources) {
    const mode_t mask = umask(022);
    ASSERT_EQ(chmod("a.txt", 0777), 0);
    ASSERT_EQ(chmod("b.txt", 0640), 0);
    // The replaced file's owner stays too, where the user may give a file away.
    const bool privileged = geteuid() == 0;
    if (privileged) {
        ASSERT_EQ(chown("b.txt", 65534, 65534), 0);
    }
    EXPECT_TRUE(run_typed(copy_cmd("a.txt", "b.txt"), "y\r").succeeded);
    EXPECT_TRUE(run_typed(copy_cmd("a.txt", "new.txt")).succeeded);
    umask(mask);
    EXPECT_EQ(contents("b.txt"), "A");
    EXPECT_EQ(mode_of("b.txt"), 0640u);
    EXPECT_EQ(mode_of("new.txt"), 0755u);
    if (privileged) {
        struct stat replaced;
        ASSERT_EQ(stat("b.txt", &replaced), 0);
        EXPECT_EQ(replaced.st_uid, 65534u);
        EXPECT_EQ(replaced.st_gid, 65534u);
    }
}

// The user nobody, for whom permissions hold: a directory that may not be
// read is named so, and a directory that takes no new file, or one that
// keeps each user's files (the sticky bit), still lets a writable file in
// it be copied over.
TEST_F(Commands, PermissionsOfDirectoriesAreThoseOfTheUser) {
    fs::create_directory("locked");
    write_file("locked/x", "X");
    ASSERT_EQ(chmod("locked", 0), 0);
    fs::create_directory("fixed");
    write_file("fixed/t.txt", "T");
    ASSERT_EQ(chmod("fixed/t.txt", 0666), 0);
    ASSERT_EQ(chmod("fixed", 0555), 0);
    fs::create_directory("shared");
    write_file("shared/s.txt", "S");
    ASSERT_EQ(chmod("shared/s.txt", 0666), 0);
    ASSERT_EQ(chmod("shared", 01777), 0);
    ASSERT_EQ(chmod("a.txt", 0644), 0);
    const std::string seen = in_child(true, [] {
        std::string report;
        for (const typed_command& command :
             {dir_cmd("locked"), dir_cmd("locked\\*.*"), copy_cmd("a.txt", "fixed\\t.txt"),
              copy_cmd("a.txt", "fixed\\new.txt"), dir_cmd("fixed"),
              copy_cmd("a.txt", "shared\\s.txt")}) {
            const command_result result = run_typed(quiet(command), "y\r");
            report += command.described() + ": " + result.screen + "\n";
        }
        return report + "t.txt=" + contents("fixed/t.txt") + " s.txt=" + contents("shared/s.txt");
    });
    EXPECT_EQ(seen,
              "dir [locked] []: Access denied\n"
              "dir [locked\\*.*] []: Access denied\n"
              "copy [a.txt] [fixed\\t.txt]: Overwrite fixed/t.txt (Yes/No/All)? y\n"
              "copy [a.txt] [fixed\\new.txt]: Access denied\n"
              "dir [fixed] []: \n"
              "copy [a.txt] [shared\\s.txt]: Overwrite shared/s.txt (Yes/No/All)? y\n"
              "t.txt=A s.txt=A");
    EXPECT_EQ(mode_of("fixed/t.txt"), 0666u);
    EXPECT_EQ(mode_of("shared/s.txt"), 0666u);
    EXPECT_EQ(std::distance(fs::directory_iterator("shared"), fs::directory_iterator()), 1);
    chmod("locked", 0755);
    chmod("fixed", 0755);
}

// The names that came and went in a directory while inotify watched it
// through watcher, one a line; "" when none did.
std::string names_made_or_removed(int watcher) {
    std::string seen;
    alignas(inotify_event) char events[4096];
    for (ssize_t got; (got = read(watcher, events, sizeof events)) > 0;) {
        for (ssize_t offset = 0; offset < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            seen += std::string(event->len > 0 ? event->name : "") + "\n";
        }
    }
    return seen;
}

TEST_F(Commands, AnotherUsersFileInAStickyDirectoryIsRewrittenInOnePass) {
    // Another user's file, for nobody: root's.
    if (geteuid() != 0) GTEST_SKIP() << "needs a file of another user";
    fs::create_directory("shared");
    write_file("shared/s.txt", "S");
    ASSERT_EQ(chmod("shared/s.txt", 0666), 0);
    ASSERT_EQ(chmod("shared", 01777), 0);
    write_file("big", std::string(1 << 20, 'B'));
    ASSERT_EQ(chmod("big", 0644), 0);
    struct stat before;
    ASSERT_EQ(stat("shared/s.txt", &before), 0);
    const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    ASSERT_GE(inotify_add_watch(watcher, "shared", IN_CREATE | IN_DELETE | IN_MOVE), 0);
    const std::string seen = in_child(
        true, [] { return run_typed(quiet(copy_cmd("big", "shared\\s.txt")), "y\r").screen; });
    // No copy of the whole file is made beside it first, only to be thrown
    // away when it cannot take the file's place.
    EXPECT_EQ(names_made_or_removed(watcher), "");
    close(watcher);
    EXPECT_EQ(seen, "Overwrite shared/s.txt (Yes/No/All)? y");
    EXPECT_EQ(contents("shared/s.txt"), std::string(1 << 20, 'B'));
    struct stat after;
    ASSERT_EQ(stat("shared/s.txt", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, 0u);
}

TEST_F(Commands, NoOpenWaitsForAFifo) {
    ASSERT_EQ(mkfifo("ff", 0666), 0);
    const std::string seen = in_child(false, [] {
        std::string report;
        for (const typed_command& command :
             {copy_cmd("ff", "x"), copy_cmd("a.txt", "ff"), copy_cmd("*", "sub")}) {
            const command_result result = run_typed(command, "y\r");
            report += command.described() + ": " + result.screen + "\n";
        }
        return report;
    });
    EXPECT_EQ(seen, "copy [ff] [x]: File not found - ff\n" + none_copied +
                        "\ncopy [a.txt] [ff]: Access denied\n" + none_copied +
                        "\ncopy [*] [sub]: " + two_copied + "\n");
    EXPECT_EQ(tree(),
              "a.txt=A\nb.txt=BB\nff (special)\nsub/\nsub/a.txt=A\nsub/b.txt=BB\n"
              "sub/c.txt=CCC\n");
}

TEST_F(Commands, CopyToADeviceWaitsForItToTakeEveryByte) {
    // A terminal whose reader starts late: its buffer is full long before
    // a file of a megabyte is through.
    std::string bytes;
    for (int i = 0; bytes.size() < (1u << 20); ++i)
        bytes += "line " + std::to_string(i) + " of the file\n";
    write_file("big", bytes);
    int master = -1;
    int slave = -1;
    char slave_name[64];
    ASSERT_EQ(openpty(&master, &slave, slave_name, nullptr, nullptr), 0);
    termios raw;
    ASSERT_EQ(tcgetattr(slave, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
    // The slave stays open here too, so that nothing written waits in vain
    // once the copy has closed it.
    const std::string seen = in_child(false, [&] {
        std::string received;
        std::atomic<bool> copied{false};
        std::thread reader([&] {
            usleep(100000);
            char chunk[4096];
            while (received.size() < bytes.size()) {
                // Nothing more comes a while after the copy is over.
                const bool over = copied;
                pollfd ready = {master, POLLIN, 0};
                const int waiting = poll(&ready, 1, 100);
                if (waiting < 0 || (waiting == 0 && over)) break;
                if (waiting == 0) continue;
                const ssize_t got = read(master, chunk, sizeof chunk);
                if (got <= 0) break;
                received.append(chunk, static_cast<std::size_t>(got));
            }
        });
        const command_result result = run_typed(copy_cmd("big", slave_name), "y\r");
        copied = true;
        reader.join();
        return std::string(result.succeeded ? "succeeded: " : "failed: ") + result.screen + "\n" +
               (received == bytes ? "every byte" : std::to_string(received.size()) + " bytes");
    });
    close(slave);
    close(master);
    EXPECT_EQ(seen, "succeeded: Overwrite " + std::string(slave_name) + " (Yes/No/All)? y\n" +
                        one_copied + "\nevery byte");
}

// The file a running copy writes, as the kernel names it: any descriptor
// of pid open on an entry of directory other than skip; "" while none is.
std::string file_being_written(pid_t pid, const std::string& directory, const std::string& skip) {
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (target.rfind(directory + "/", 0) == 0 && target != skip) return target;
    }
    return "";
}

TEST_F(Commands, ACopyKilledHalfWayLeavesNothingBehind) {
    // A large source, so that the copy is caught with its new file open.
    const int source = open("big", O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(source, 0);
    ASSERT_EQ(ftruncate(source, off_t{256} << 20), 0);
    close(source);
    const std::string here_path = here();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        script_console console;
        _exit(run_command(copy_cmd("big", "copy").built()) ? 0 : 1);
    }
    std::string seen;
    for (int i = 0; i < 20000 && seen.empty(); ++i) {
        seen = file_being_written(child, here_path, here_path + "/big");
        if (seen.empty()) usleep(200);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_NE(seen, "") << "the copy ended before it was seen";
    // The new file had no name of its own, and nothing of it is left.
    EXPECT_EQ(seen.find(".mq-copy"), std::string::npos) << seen;
    EXPECT_EQ(listing(), "a.txt\nb.txt\nbig\nsub\n");
}

TEST_F(Commands, DeleteRemovesFilesOnlyAndAsksBeforeAll) {
    const std::string sure = "Are you sure (Y/N)?";
    check_cases(
        {
            {{}, del_cmd("a.txt"), "", true, "", "b.txt=BB\nsub/\nsub/c.txt=CCC\n"},
            {{{"c.doc", "C"}}, del_cmd("*.TXT"), "", true, "", "c.doc=C\nsub/\nsub/c.txt=CCC\n"},
            {{},
             del_cmd("sub"),
             "y\r",
             true,
             delete_all + "\n" + sure + "y",
             "a.txt=A\nb.txt=BB\nsub/\n"},
            {{},
             del_cmd("*.*"),
             "Y\r",
             true,
             delete_all + "\n" + sure + "Y",
             "sub/\nsub/c.txt=CCC\n"},
            {{{".hidden", "H"}},
             del_cmd("*"),
             "y\r",
             true,
             delete_all + "\n" + sure + "y",
             ".hidden=H\nsub/\nsub/c.txt=CCC\n"},
            {{}, del_cmd("*"), "n\r", true, delete_all + "\n" + sure + "n", standard_tree},
            {{},
             del_cmd("c:sub\\*.*"),
             "x\r\ry\r",
             true,
             delete_all + "\n" + sure + "x\n" + sure + "\n" + sure + "y",
             "a.txt=A\nb.txt=BB\nsub/\n"},
            {{}, del_cmd("*.*"), "", false, delete_all + "\n" + sure, standard_tree},
            {{}, del_cmd("*.*"), "y", false, delete_all + "\n" + sure + "y", standard_tree},
            // A link goes, never what it names.
            {{{"l", "->b.txt"}, {"d", "->sub"}},
             del_cmd("l"),
             "",
             true,
             "",
             "a.txt=A\nb.txt=BB\nd->sub\nsub/\nsub/c.txt=CCC\n"},
        },
        reset);
}

// DEL takes nothing but files and links to files: a link to a directory
// stands for the directory and stays, as do devices, FIFOs and links that
// lead nowhere.
TEST_F(Commands, DeleteKeepsEverythingButFiles) {
    const std::string sure = "Are you sure (Y/N)?";
    const file_list others = {{"d", "->sub"}, {"null", "->/dev/null"}, {"gone", "->nowhere"}};
    const std::string others_tree = "d->sub\ngone->nowhere\nnull->/dev/null\n";
    check_cases(
        {
            {others, del_cmd("*"), "y\r", true, delete_all + "\n" + sure + "y",
             others_tree + "sub/\nsub/c.txt=CCC\n"},
            {others, del_cmd("d"), "y\r", true, delete_all + "\n" + sure + "y",
             "a.txt=A\nb.txt=BB\n" + others_tree + "sub/\n"},
            {others, del_cmd("d\\*.*"), "n\r", true, delete_all + "\n" + sure + "n",
             "a.txt=A\nb.txt=BB\n" + others_tree + "sub/\nsub/c.txt=CCC\n"},
            {others, del_cmd("null"), "", false, "File not found",
             "a.txt=A\nb.txt=BB\n" + others_tree + "sub/\nsub/c.txt=CCC\n"},
            {others, del_cmd("gone"), "", false, "File not found",
             "a.txt=A\nb.txt=BB\n" + others_tree + "sub/\nsub/c.txt=CCC\n"},
            {others, del_cmd("sub\\*"), "y\r", true, delete_all + "\n" + sure + "y",
             "a.txt=A\nb.txt=BB\n" + others_tree + "sub/\n"},
        },
        reset);
    // A FIFO is not a file either; opening it would block, removing it is not DEL's.
    reset({});
    ASSERT_EQ(mkfifo("f", 0666), 0);
    const command_result result = run_typed(del_cmd("*"), "y\r");
    EXPECT_EQ(result.screen, delete_all + "\n" + sure + "y");
    EXPECT_EQ(tree(), "f (special)\nsub/\nsub/c.txt=CCC\n");
}

// The question comes whenever the name takes every file the folder holds,
// however the pattern is spelt, and only then.
TEST_F(Commands, DeleteAsksWheneverTheNameTakesEveryFile) {
    const std::string sure = "Are you sure (Y/N)?";
    const std::string asked = delete_all + "\n" + sure + "n";
    std::vector<command_case> cases;
    for (const char* pattern :
         {"**", "?*", "*?", "*.**", "*.*?", "*.txt", "?.*", "?.???", "sub\\?.*", "sub\\c*"}) {
        const bool in_sub = std::string(pattern).rfind("sub", 0) == 0;
        cases.push_back({{}, del_cmd(pattern), "n\r", true, asked, standard_tree});
        // Then once more with the answer yes: every file of the folder goes.
        cases.push_back({{},
                         del_cmd(pattern),
                         "y\r",
                         true,
                         delete_all + "\n" + sure + "y",
                         in_sub ? "a.txt=A\nb.txt=BB\nsub/\n" : "sub/\nsub/c.txt=CCC\n"});
    }
    // Patterns that leave a file: no question.
    cases.push_back(
        {{{"c.doc", "C"}}, del_cmd("*.txt"), "", true, "", "c.doc=C\nsub/\nsub/c.txt=CCC\n"});
    cases.push_back(
        {{{"ab.txt", "AB"}}, del_cmd("?.*"), "", true, "", "ab.txt=AB\nsub/\nsub/c.txt=CCC\n"});
    cases.push_back(
        {{{"c", "C"}}, del_cmd("*."), "", true, "", "a.txt=A\nb.txt=BB\nsub/\nsub/c.txt=CCC\n"});
    // One name without wildcards is only that file, even when it is the last.
    cases.push_back({{}, del_cmd("sub\\c.txt"), "", true, "", "a.txt=A\nb.txt=BB\nsub/\n"});
    // A hidden file is out of every pattern's reach, so it does not count.
    cases.push_back({{{".hidden", "H"}},
                     del_cmd("*?"),
                     "y\r",
                     true,
                     delete_all + "\n" + sure + "y",
                     ".hidden=H\nsub/\nsub/c.txt=CCC\n"});
    check_cases(cases, reset);
}

TEST_F(Commands, DeleteKeepsAFileWithoutWritePermission) {
    ASSERT_EQ(chmod("a.txt", 0444), 0);
    write_file("c.doc", "C");
    const command_result result = run_typed(del_cmd("*.txt"));
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.screen, "Access denied");
    EXPECT_EQ(tree(), "a.txt=A\nc.doc=C\nsub/\nsub/c.txt=CCC\n");
}

TEST_F(Commands, RenameNeverReplacesAName) {
    check_cases(
        {
            {{},
             ren_cmd("a.txt", "z.txt"),
             "",
             true,
             "",
             "b.txt=BB\nsub/\nsub/c.txt=CCC\nz.txt=A\n"},
            {{},
             quiet(ren_cmd("a.txt", "my file")),
             "",
             true,
             "",
             "b.txt=BB\nmy file=A\nsub/\nsub/c.txt=CCC\n"},
            {{},
             ren_cmd("C:sub\\c.txt", "d.txt"),
             "",
             true,
             "",
             "a.txt=A\nb.txt=BB\nsub/\nsub/d.txt=CCC\n"},
            {{},
             ren_cmd("*.txt", "*.bak"),
             "",
             true,
             "",
             "a.bak=A\nb.bak=BB\nsub/\nsub/c.txt=CCC\n"},
            {{}, ren_cmd("a.*", "x*"), "", true, "", "b.txt=BB\nsub/\nsub/c.txt=CCC\nx.txt=A\n"},
            {{{"a.bak", "old"}},
             ren_cmd("*.txt", "*.bak"),
             "",
             false,
             duplicate,
             "a.bak=old\na.txt=A\nb.bak=BB\nsub/\nsub/c.txt=CCC\n"},
            {{{"l", "->nowhere"}},
             ren_cmd("a.txt", "l"),
             "",
             false,
             duplicate,
             "a.txt=A\nb.txt=BB\nl->nowhere\nsub/\nsub/c.txt=CCC\n"},
        },
        reset);
}

// ---- DIR ---------------------------------------------------------------------

class Listing : public Commands {
  protected:
    void SetUp() override {
        Commands::SetUp();
        setenv("TZ", "UTC", 1);
        tzset();
    }
    // The names on the entry rows of a listing, in order.
    static std::vector<std::string> names_listed(const std::string& screen) {
        std::vector<std::string> names;
        std::size_t start = 0;
        while (start < screen.size()) {
            std::size_t end = screen.find('\n', start);
            if (end == std::string::npos) end = screen.size();
            const std::string line = screen.substr(start, end - start);
            if (line.size() > 34 && line[2] == '-' && line[5] == '-')
                names.push_back(line.substr(34));
            start = end + 1;
        }
        return names;
    }
};

TEST_F(Listing, ShowsDateTimeSizeAndName) {
    write_file("big", std::string(1234567, 'x'));
    const timespec times[2] = {{0, 0}, {1706709900, 0}};  // 2024-01-31 14:05 UTC
    for (const char* name : {"a.txt", "b.txt", "big", "sub"})
        ASSERT_EQ(utimensat(AT_FDCWD, name, times, 0), 0);
    script_console console;
    clear_screen();
    ASSERT_TRUE(run_command(dir_cmd().built()));
    const std::string rows[] = {
        "",
        " Directory of " + here(),
        "",
        "01-31-2024  14:05               1 a.txt",
        "01-31-2024  14:05               2 b.txt",
        "01-31-2024  14:05       1,234,567 big",
        "01-31-2024  14:05  <DIR>          sub",
        "        3 file(s)      1,234,570 bytes",
    };
    for (int row = 1; row <= 8; ++row)
        EXPECT_EQ(console.row(row), rows[row - 1]) << "row " << row;
    const std::string free_line = console.row(9);
    EXPECT_EQ(free_line.substr(0, 18), "        1 dir(s)  ");
    EXPECT_EQ(free_line.substr(free_line.size() - 11), " bytes free");
    EXPECT_EQ(console.row(10), "");
    EXPECT_TRUE(console.waits().empty());
}

TEST_F(Listing, ListsWhatTheNameStandsFor) {
    using names = std::vector<std::string>;
    reset(
        {{"B.TXT", "x"}, {"c.Txt", "x"}, {".hidden", "x"}, {"sub/.profile", "x"}, {"noext", "x"}});
    const struct {
        std::string name;
        std::string directory;
        names listed;
    } cases[] = {
        {"", here(), {"a.txt", "B.TXT", "b.txt", "c.Txt", "noext", "sub"}},
        {"c:", here(), {"a.txt", "B.TXT", "b.txt", "c.Txt", "noext", "sub"}},
        {"*.TXT", here(), {"a.txt", "B.TXT", "b.txt", "c.Txt"}},
        {"*.", here(), {"noext", "sub"}},
        {"b.txt", here(), {"b.txt"}},
        {".hidden", here(), {".hidden"}},
        {"sub", here() + "/sub", {"c.txt"}},
        {"c:sub\\", here() + "/sub", {"c.txt"}},
        {"sub\\*.*", here() + "/sub", {"c.txt"}},
        {"sub\\.profile", here() + "/sub", {".profile"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const command_result result = run_typed(dir_cmd(c.name));
        EXPECT_TRUE(result.succeeded);
        EXPECT_EQ(result.screen.substr(0, result.screen.find('\n')),
                  " Directory of " + c.directory);
        EXPECT_EQ(names_listed(result.screen), c.listed);
    }
}

TEST_F(Listing, PausesAfterEveryTwentyThreeLines) {
    reset({});
    fs::remove_all("sub");
    fs::remove("a.txt");
    fs::remove("b.txt");
    for (int i = 0; i < 40; ++i)
        write_file(std::string("f").append(std::to_string(100 + i)), "");
    typed_command paged = dir_cmd();
    paged.paging = true;
    // 2 header lines, 40 entries and 2 totals: one pause after 23 lines.
    script_console console;
    console.type("x");
    clear_screen();
    ASSERT_TRUE(run_command(paged.built()));
    ASSERT_EQ(console.waits().size(), 1u);
    const screen_grid& first = console.waits()[0];
    EXPECT_EQ(script_console::row(first, 1), "");
    EXPECT_EQ(script_console::row(first, 2), " Directory of " + here());
    EXPECT_EQ(script_console::row(first, 4).substr(34), "f100");
    EXPECT_EQ(script_console::row(first, 24).substr(34), "f120");
    EXPECT_EQ(script_console::row(first, 25), "Press any key to continue . . .");
    // The prompt is gone and the rest follows.
    EXPECT_EQ(console.row(3).substr(34), "f120");
    EXPECT_EQ(console.row(4).substr(34), "f121");
    EXPECT_EQ(console.row(22).substr(34), "f139");
    EXPECT_EQ(console.row(23).substr(0, 17), "       40 file(s)");
    EXPECT_EQ(console.row(24).substr(0, 16), "        0 dir(s)");
    EXPECT_EQ(console.text().find("Press any key"), std::string::npos);

    // The input ends at the pause: the listing stops there.
    script_console ended;
    clear_screen();
    EXPECT_TRUE(run_command(paged.built()));
    EXPECT_EQ(ended.waits().size(), 1u);
    EXPECT_EQ(ended.row(25), "Press any key to continue . . .");

    // Without paging, or with the output sent nowhere, it never waits.
    script_console plain;
    EXPECT_TRUE(run_command(dir_cmd().built()));
    paged.output = output_kind::discard;
    EXPECT_TRUE(run_command(paged.built()));
    EXPECT_TRUE(plain.waits().empty());
}

TEST_F(Listing, LongAndStrangeNamesTakeTheirRows) {
    reset({});
    fs::remove_all("sub");
    fs::remove("b.txt");
    // A name of 46 characters ends at column 80 and fits its row; one of 47
    // wraps onto the next.
    write_file(std::string(46, 'm'), "");
    write_file(std::string(47, 'n'), "");
    write_file("bell\a\bback\rreturn\nfeed", "");
    script_console console;
    clear_screen();
    ASSERT_TRUE(run_command(dir_cmd().built()));
    EXPECT_EQ(console.row(4).substr(34), "a.txt");
    EXPECT_EQ(console.row(5).substr(34), "bell??back?return?feed");
    EXPECT_EQ(console.row(6).substr(34), std::string(46, 'm'));
    EXPECT_EQ(console.row(7).substr(34), std::string(46, 'n'));
    EXPECT_EQ(console.row(8), "n");
    EXPECT_EQ(console.row(9).substr(0, 17), "        4 file(s)");
}

TEST_F(Listing, OutputSentNowhereLeavesOnlyMessagesAndQuestions) {
    EXPECT_EQ(run_typed(quiet(dir_cmd())).screen, "");
    EXPECT_EQ(run_typed(quiet(copy_cmd("a.txt", "c.txt"))).screen, "");
    EXPECT_EQ(run_typed(quiet(copy_cmd("nothere", "x"))).screen, "File not found - nothere");
    EXPECT_EQ(run_typed(quiet(copy_cmd("a.txt", "c.txt")), "n\r").screen,
              "Overwrite c.txt (Yes/No/All)? n");
    // "nul" is an ordinary name: no device stands behind it.
    EXPECT_TRUE(run_typed(copy_cmd("a.txt", "nul")).succeeded);
    EXPECT_EQ(contents("nul"), "A");
}

TEST_F(Listing, FoldersOfAnySizeAreListedCopiedAndDeletedWhole) {
    // More names, and longer, than any fixed table of this program held. The
    // confined test's folder is in memory, so that the copies' syncs cost little.
    std::string place = "mq_many_XXXXXX";
    ASSERT_NE(mkdtemp(place.data()), nullptr);
    fs::current_path(place);
    fs::create_directory("many");
    fs::create_directory("copies");
    const int count = 12000;
    const std::string stem(24, 'n');
    for (int i = 0; i < count; ++i)
        close(
            open(("many/" + stem + std::to_string(100000 + i)).c_str(), O_CREAT | O_WRONLY, 0644));
    const command_result listed = run_typed(dir_cmd("many"));
    EXPECT_TRUE(listed.succeeded);
    EXPECT_NE(listed.screen.find("    12000 file(s)              0 bytes"), std::string::npos);
    const command_result copied = run_typed(copy_cmd("many\\*.*", "copies"));
    EXPECT_TRUE(copied.succeeded);
    EXPECT_EQ(copied.screen, "    12000 file(s) copied");
    EXPECT_EQ(std::distance(fs::directory_iterator("copies"), fs::directory_iterator()), count);
    const command_result deleted = run_typed(del_cmd("many\\*.*"), "y\r");
    EXPECT_TRUE(deleted.succeeded);
    EXPECT_TRUE(fs::is_empty("many"));
    fs::current_path(directory_);
    fs::remove_all(place);
}

// ---- Names that a command line would have taken apart -----------------------

// Lines sorted as tree() sorts them, each ending in a line feed.
std::string sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST_F(Listing, ATypedNameIsOnlyEverAName) {
    // Beside each name stand victim and a: a redirection, a pipe, a switch,
    // quotes, spaces or a second command read out of the name would touch one of them.
    const char* names[] = {
        "a>victim", "a >victim", "a>>victim", "a<victim", "a|victim", "\"a\"",     "a b",
        " a",       "a;victim",  "a&victim",  "$(a)",     "`a`",      "a\nvictim",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string n = name;
        const std::string a = "a=A";
        const std::string victim = "victim=V";
        const struct {
            typed_command command;
            std::string tree;
        } cases[] = {
            {quiet(copy_cmd(n, "other")), sorted({n + "=N", a, "other=N", victim})},
            {quiet(ren_cmd(n, "other")), sorted({a, "other=N", victim})},
            {del_cmd(n), sorted({a, victim})},
            {dir_cmd(n), sorted({n + "=N", a, victim})},
            {quiet(copy_cmd("victim", n)), sorted({n + "=V", a, victim})},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.command.described());
            for (const auto& entry : fs::directory_iterator("."))
                fs::remove_all(entry.path());
            write_file(name, "N");
            write_file("a", "A");
            write_file("victim", "V");
            const command_result result = run_typed(c.command, "y\r");
            EXPECT_TRUE(result.succeeded) << result.screen;
            EXPECT_EQ(tree(), c.tree);
            if (c.command.verb == command_verb::dir) {
                std::string listed = n;
                std::replace(listed.begin(), listed.end(), '\n', '?');
                EXPECT_EQ(names_listed(result.screen), std::vector<std::string>{listed});
            }
        }
    }
    // Wildcards keep their meaning.
    reset({{"a>victim", "N"}, {"victim", "V"}});
    EXPECT_TRUE(run_typed(del_cmd("a?victim")).succeeded);
    EXPECT_EQ(tree(), standard_tree + "victim=V\n");
}

}  // namespace
}  // namespace mq::diskmgr

// COPY on a fresh directory: the copies it makes, the questions it asks,
// what it keeps of a file it replaces, and what a failure leaves.
#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "commands_fixture.h"

namespace mq::diskmgr {
namespace {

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

// Gives up every capability the process holds. An ordinary user confined
// in a user namespace of their own holds them all there, over their own
// files: permissions would not bind them.
void give_up_capabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capset, &header, none) != 0) _exit(3);
}

// The user nobody, or an ordinary user without the powers of their
// namespace, for whom permissions hold: a directory that may not be read is
// named so, and a directory that takes no new file, or one that keeps each
// user's files (the sticky bit), still lets a writable file in it be copied
// over.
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
        give_up_capabilities();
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
            // It starts once the terminal takes no more, so that the copy
            // meets a full terminal (or once the copy is over, which the
            // check below then finds cut short).
            for (int i = 0; i < 5000 && !copied; ++i) {
                pollfd room = {slave, POLLOUT, 0};
                if (poll(&room, 1, 0) == 0) break;
                usleep(1000);
            }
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

}  // namespace
}  // namespace mq::diskmgr

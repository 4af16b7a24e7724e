// COPY onto a file that must be rewritten where it stands (a sticky folder,
// or one that takes no new file), on a disk that is almost full: the room is
// made sure of before a byte is overwritten, so a copy that cannot be
// completed leaves the target whole. The disk is a small tmpfs mounted in
// the test's own mount namespace. The same tests run in a second program
// whose file system refuses to reserve room (no_fallocate.cpp), where the
// free space decides.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "disk_fixture.h"
#include "tests/toolkit/held_work.h"

namespace mq::diskmgr {
namespace {

constexpr int disk_size = 64 * 1024;
const std::string old_bytes(8 * 1024, 'T');

class CopyInPlace : public InTempDirectory {
  protected:
    void SetUp() override {
        InTempDirectory::SetUp();
        write_file("big", std::string(1 << 20, 'B'));     // more than the disk holds
        write_file("fits", std::string(40 * 1024, 'F'));  // more than the target, but room
        write_file("short", std::string(100, 'S'));       // less than the target
        fs::create_directory("small");
    }

    // What a copy of source onto small/t.txt did, seen from inside the child
    // that mounted the small disk: its screen, whether t.txt holds its old
    // bytes, the source's or something else, whether it is still the same file,
    // and whether the disk has as much free room as before.
    static std::string copy_onto_a_small_disk(const std::string& source, mode_t folder_mode) {
        static ino_t old_inode;
        static unsigned long long old_free;
        child_options options;  // shut in, in mounts of its own, where the small disk goes
        options.as_nobody = true;
        options.seconds = 5;
        options.prepare = [folder_mode] {
            const std::string size = "size=" + std::to_string(disk_size);
            if (mount("small", "small", "tmpfs", 0, size.c_str()) != 0)
                return std::string("no tmpfs: ") + strerror(errno);
            write_file("small/t.txt", old_bytes);
            struct stat status;
            struct statvfs disk;
            if (chmod("small/t.txt", 0666) != 0 || chmod("small", folder_mode) != 0 ||
                stat("small/t.txt", &status) != 0 || statvfs("small", &disk) != 0)
                return std::string("no target");
            old_inode = status.st_ino;
            old_free = disk.f_bfree;
            return std::string();
        };
        return in_child(options, [&source] {
            const command_result result = run_typed(quiet(copy_cmd(source, "small\\t.txt")), "y\r");
            const std::string now = contents("small/t.txt");
            const std::string bytes = now == old_bytes          ? "old bytes"
                                      : now == contents(source) ? "new bytes"
                                                                : "cut short";
            struct stat status;
            struct statvfs disk;
            const bool same = stat("small/t.txt", &status) == 0 && status.st_ino == old_inode;
            // A copy that did not take place takes no room either.
            const bool room = statvfs("small", &disk) == 0 && disk.f_bfree == old_free;
            return result.screen + "\n" + bytes + (same ? ", same file" : ", another file") +
                   (now != old_bytes ? ""
                    : room           ? ", room as before"
                                     : ", room taken");
        });
    }
};

TEST_F(CopyInPlace, AFullDiskLeavesTheTargetWhole) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small disk";
    const std::string asked = "Overwrite small/t.txt (Yes/No/All)? y";
    const struct {
        const char* source;
        mode_t folder;
        std::string seen;
    } cases[] = {
        // Another user's file in a sticky folder.
        {"big", 01777, asked + "\nInsufficient disk space\nold bytes, same file, room as before"},
        {"fits", 01777, asked + "\nnew bytes, same file"},
        {"short", 01777, asked + "\nnew bytes, same file"},
        // A folder that takes no new file.
        {"big", 0555, asked + "\nInsufficient disk space\nold bytes, same file, room as before"},
        {"fits", 0555, asked + "\nnew bytes, same file"},
        {"short", 0555, asked + "\nnew bytes, same file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) +
                     (c.folder == 01777 ? " into a sticky folder" : " into a closed folder"));
        const std::string seen = copy_onto_a_small_disk(c.source, c.folder);
        if (seen.rfind(not_confined, 0) == 0) GTEST_SKIP() << seen;
        EXPECT_EQ(seen, c.seen);
    }
}

// A copy killed between giving its new file a hidden name and renaming it
// leaves that file, claimed as its work; the next copy into the folder
// removes it once nothing holds it, and nothing else of a like name: a
// name alone is no proof.
TEST_F(CopyInPlace, TheNextCopyRemovesWhatAKilledCopyLeft) {
    if (!test_support::keeps_marks(".")) GTEST_SKIP() << "this file system keeps no marks";
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string dead = std::to_string(gone);
    const std::vector<std::string> removed = {".mq-copy-" + dead + "-1",
                                              ".mq-copy-" + dead + "-4294967295"};
    const std::vector<std::string> kept = {
        ".mq-copy-" + dead + "-1x",  ".mq-copy-" + dead,
        ".mq-copy-0" + dead + "-1",  ".mq-copy-" + dead + "-01",
        ".mq-copy--" + dead + "-1",  ".mq-copy-" + dead + "-1.txt",
        "mq-copy-" + dead + "-1",    ".mq-edit-" + dead + "-1",
        ".mq-copy-99999999999-1",    ".mq-copy-" + dead + "-4294967296",
        ".mq-copy-" + dead + "-1-2",
    };
    write_file("a.txt", "A");
    fs::create_directory("sub");
    // Left by a killed process: claimed as work, then no longer held.
    std::vector<std::filesystem::path> left;
    for (const std::string& name : removed)
        left.push_back("sub/" + name);
    ASSERT_TRUE(test_support::abandoned(left));
    for (const std::string& name : kept)
        write_file("sub/" + name, "x");
    // Not in the folder copied to; not a plain file.
    write_file(".mq-copy-" + dead + "-2", "in the folder copied from");
    fs::create_directory("sub/.mq-copy-" + dead + "-3");
    fs::create_symlink("../a.txt", "sub/.mq-copy-" + dead + "-5");
    // One of a process that is there: this one.
    write_file("sub/.mq-copy-" + std::to_string(getpid()) + "-1", "x");
    const command_result result = run_typed(quiet(copy_cmd("a.txt", "sub")));
    EXPECT_EQ(result.screen, "");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator("sub"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = kept;
    expected.push_back(".mq-copy-" + std::to_string(getpid()) + "-1");
    expected.push_back(".mq-copy-" + dead + "-3");
    expected.push_back(".mq-copy-" + dead + "-5");
    expected.push_back("a.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(fs::exists(".mq-copy-" + dead + "-2"));
}

}  // namespace
}  // namespace mq::diskmgr

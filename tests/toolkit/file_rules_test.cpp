// The rules for changing a user's file: the names of leftovers, whose
// process is gone, who may write, and room reserved before a rewrite.
#include "toolkit/file_rules.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/cases.h"
#include "tests/support/fresh_directory.h"
#include "toolkit/descriptor.h"

namespace mq {
namespace {

TEST(FileRules, ALeftoverIsKnownByThePidInItsName) {
    // A name, and the process it names as a leftover of mq edit (0: none).
    const test_support::test_case<const char*, pid_t> cases[] = {
        {"mq-edit-123-a1b2c3", 123},
        {".mq-copy-77-1", 0, "another kind's"},
        {"mq-edit-123-", 0},
        {"mq-edit-123", 0},
        {"mq-edit--x", 0},
        {"mq-edit-12a-x", 0},
        {"mq-edit-kept-a1b2c3", 0},
        {"mq-editor-1-x", 0},
        {"xmq-edit-1-x", 0},
        {"mq-edit-99999999999-x", 0, "past the largest pid"},
        {"mq-edit-2147483647-x", 2147483647},
    };
    test_support::expect_results_match(
        cases, [](const char* name) { return leftover_process(name, "mq-edit"); });
    // The same name gave 0 above, so it was the prefix that ruled it out there, not its form.
    EXPECT_EQ(leftover_process(".mq-copy-77-1", ".mq-copy"), 77);
}

TEST(FileRules, AProcessIsGoneOnlyOnceItHasEnded) {
    EXPECT_FALSE(process_gone(getpid()));
    EXPECT_FALSE(process_gone(1)) << "a process of another user is not gone";
    // 0 is what leftover_process returns for a name that is no leftover, so it must not pass for a
    // process that has ended.
    EXPECT_FALSE(process_gone(0));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit skips the exit handlers and buffered output the child copied from the test program.
    if (child == 0) _exit(0);
    // An ended child keeps its pid as a zombie until it is waited for; only then is the pid free.
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    EXPECT_TRUE(process_gone(child));
}

class FileRulesHere : public test_support::fresh_directory {};

TEST_F(FileRulesHere, AFileWithoutWriteBitsIsReadOnlyEvenToRoot) {
    write_file("p.MQP", "x");
    // None of these modes has a bit of 0222. The kernel lets root write regardless, so EACCES has
    // to come from the mode itself.
    for (const mode_t mode : {0444u, 0400u, 0555u}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(chmod("p.MQP", mode), 0);
        struct stat status;
        ASSERT_EQ(stat("p.MQP", &status), 0);
        EXPECT_TRUE(read_only(status));
        EXPECT_EQ(may_write(AT_FDCWD, "p.MQP", status), EACCES);
    }
    // The owner's write bit is back; status is a snapshot, so it is taken again after the chmod.
    ASSERT_EQ(chmod("p.MQP", 0600), 0);
    struct stat status;
    ASSERT_EQ(stat("p.MQP", &status), 0);
    EXPECT_EQ(may_write(AT_FDCWD, "p.MQP", status), 0);
}

TEST_F(FileRulesHere, ReservingRoomChangesNeitherSizeNorBytes) {
    write_file("p.MQP", "old bytes");
    const descriptor file(open("p.MQP", O_RDWR | O_CLOEXEC));
    ASSERT_GE(file.get(), 0);
    // 1 MiB against nine bytes: had the file grown, contents would return the added zeros too.
    EXPECT_EQ(reserve_space(file.get(), 1 << 20), 0);
    EXPECT_EQ(reserve_space(file.get(), 0), 0);
    EXPECT_EQ(contents("p.MQP"), "old bytes");
    // More than any disk holds.
    EXPECT_NE(reserve_space(file.get(), off_t{1} << 60), 0);
    // A reservation that fails must leave the file as it was, too.
    EXPECT_EQ(contents("p.MQP"), "old bytes");
}

}  // namespace
}  // namespace mq

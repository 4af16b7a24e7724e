// The real launcher, starting small scripts in place of the suite's programs,
// and how mq finds the rest of the suite from its own file.
#include "mq/launcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace mq::main_menu {
namespace {

namespace fs = std::filesystem;

// Each script writes the path it was started by, its argument count, its
// directory and its signal state (with builtins only, so that the shell is
// not inside a wait of its own) to the report file; the body may add more.
const char* const report_script =
    "#!/bin/sh\n"
    "{ echo \"$0\"; echo $#; pwd\n"
    "  while read -r name value; do\n"
    "    case $name in SigBlk:|SigIgn:) echo \"$name $value\";; esac\n"
    "  done < /proc/$$/status; } > \"$REPORT\"\n";

// The C library keeps two signals of its own above 31 ignored in the child
// until it starts; only the ordinary signals 1 to 31 are compared.
std::string ordinary_signals(const std::string& line) {
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) return line;
    const unsigned long long bits = std::stoull(line.substr(space + 1), nullptr, 16);
    return line.substr(0, space) + " " + std::to_string(bits & 0x7fffffffULL);
}

class Launcher : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/launcher_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = fs::canonical(pattern);
        for (const char* folder : {"programs", "help", "work", "decoys"}) {
            fs::create_directory(root_ / folder);
        }
        for (const char* name : program_names) {
            write_script(root_ / "programs" / name, "");
            write_script(root_ / "decoys" / name, "echo decoy > \"$REPORT\"\n");
        }
        previous_ = fs::current_path();
        fs::current_path(root_ / "work");
        setenv("REPORT", (root_ / "report").c_str(), 1);
        setenv("PATH", (root_ / "decoys").string().append(":/usr/bin:/bin").c_str(), 1);
        std::snprintf(folders_.programs, path_capacity, "%s", (root_ / "programs").c_str());
        std::snprintf(folders_.help, path_capacity, "%s", (root_ / "help").c_str());
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(root_);
    }

    static void write_script(const fs::path& path, const std::string& body) {
        std::ofstream(path) << report_script << body;
        fs::permissions(path, fs::perms::owner_all);
    }
    // The report, with the signal lines cut down to the ordinary signals.
    std::string report() const {
        std::ifstream in(root_ / "report");
        std::string text;
        for (std::string line; std::getline(in, line);)
            text += ordinary_signals(line) + "\n";
        return text;
    }
    std::string expected_report(const fs::path& path, const fs::path& directory) const {
        return path.string() + "\n0\n" + directory.string() + "\nSigBlk: 0\nSigIgn: 0\n";
    }

    fs::path root_;
    fs::path previous_;
    suite_folders folders_ = {};
};

TEST_F(Launcher, StartsTheProgramBesideMqWithNoArgumentsHereOrInTheHelpFolder) {
    spawn_launcher starter(folders_);
    const struct {
        program which;
        place where;
        const char* name;
        const char* directory;
    } cases[] = {
        {program::runner, place::current_directory, "runner", "work"},
        {program::helpview, place::help_folder, "helpview", "help"},
        {program::editor, place::current_directory, "editor", "work"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(root_ / "report");
        EXPECT_EQ(starter.path_of(c.which), (root_ / "programs" / c.name).string());
        ASSERT_TRUE(starter.run(c.which, c.where));
        // Never the decoy found on PATH; the menu's own directory is unchanged.
        EXPECT_EQ(report(), expected_report(root_ / "programs" / c.name, root_ / c.directory));
        EXPECT_EQ(fs::current_path(), root_ / "work");
    }
}

TEST_F(Launcher, TheChildGetsDefaultSignalsAndTheMenuKeepsItsOwn) {
    spawn_launcher starter(folders_);
    // What the menu has set up for itself must not reach the child.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction saved_pipe;
    struct sigaction saved_hangup;
    sigaction(SIGPIPE, &ignore, &saved_pipe);
    sigaction(SIGHUP, &ignore, &saved_hangup);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigset_t saved_mask;
    sigprocmask(SIG_BLOCK, &blocked, &saved_mask);

    ASSERT_TRUE(starter.run(program::creator, place::current_directory));
    EXPECT_EQ(report(), expected_report(root_ / "programs" / "creator", root_ / "work"));

    struct sigaction now;
    sigaction(SIGPIPE, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    sigset_t mask_now;
    sigprocmask(SIG_SETMASK, &saved_mask, &mask_now);
    EXPECT_TRUE(sigismember(&mask_now, SIGUSR1));
    sigaction(SIGPIPE, &saved_pipe, nullptr);
    sigaction(SIGHUP, &saved_hangup, nullptr);
}

volatile sig_atomic_t interrupts = 0;
void count_interrupt(int) {
    interrupts = interrupts + 1;
}

TEST_F(Launcher, InterruptAndQuitWhileTheChildRunsDoNotReachTheMenu) {
    write_script(root_ / "programs" / "diskmgr", "kill -INT $PPID; kill -QUIT $PPID\n");
    spawn_launcher starter(folders_);
    struct sigaction counting = {};
    counting.sa_handler = count_interrupt;
    struct sigaction saved;
    sigaction(SIGINT, &counting, &saved);
    interrupts = 0;
    // Default SIGQUIT would end this test with a core dump if it got through.
    ASSERT_TRUE(starter.run(program::diskmgr, place::current_directory));
    EXPECT_EQ(interrupts, 0);
    // Afterwards the menu's own handler is back.
    raise(SIGINT);
    EXPECT_EQ(interrupts, 1);
    struct sigaction quit;
    sigaction(SIGQUIT, nullptr, &quit);
    EXPECT_EQ(quit.sa_handler, SIG_DFL);
    sigaction(SIGINT, &saved, nullptr);
}

TEST_F(Launcher, ReportsAProgramThatCannotBeStarted) {
    fs::remove(root_ / "programs" / "runner");
    fs::permissions(root_ / "programs" / "editor", fs::perms::owner_read);
    fs::remove(root_ / "help");
    spawn_launcher starter(folders_);
    EXPECT_FALSE(starter.run(program::runner, place::current_directory));
    EXPECT_FALSE(starter.run(program::helpview, place::help_folder));
    // Root may read a file without its execute bits, but not execute it.
    EXPECT_FALSE(starter.run(program::editor, place::current_directory));
    EXPECT_FALSE(fs::exists(root_ / "report"));
    // Without the folders nothing is started at all.
    suite_folders none = {};
    spawn_launcher lost(none);
    EXPECT_FALSE(lost.run(program::creator, place::current_directory));
    EXPECT_FALSE(fs::exists(root_ / "report"));
}

TEST_F(Launcher, TheShellIsTheUsersOwn) {
    const fs::path shell = root_ / "programs" / "my-shell";
    write_script(shell, "");
    setenv("SHELL", shell.c_str(), 1);
    spawn_launcher starter(folders_);
    ASSERT_TRUE(starter.run(program::shell, place::current_directory));
    EXPECT_EQ(report(), expected_report(shell, root_ / "work"));
    setenv("SHELL", (root_ / "no-such-shell").c_str(), 1);
    EXPECT_FALSE(starter.run(program::shell, place::current_directory));
}

TEST_F(Launcher, ARelativeShellIsNeverLookedUpHereOrOnThePath) {
    // A file of that name here or on the path would write the report; /bin/sh
    // stands in for it and, reading from /dev/null, ends at once.
    for (const char* folder : {"work", "work/bin", "decoys"})
        fs::create_directories(root_ / folder);
    for (const char* folder : {"work", "work/bin", "decoys"})
        write_script(root_ / folder / "evil", "");
    const int saved_input = dup(0);
    ASSERT_GE(saved_input, 0);
    const int null_input = open("/dev/null", O_RDONLY);
    ASSERT_GE(null_input, 0);
    dup2(null_input, 0);
    close(null_input);
    spawn_launcher starter(folders_);
    for (const char* shell : {"evil", "./evil", "bin/evil", ""}) {
        SCOPED_TRACE(shell);
        fs::remove(root_ / "report");
        setenv("SHELL", shell, 1);
        EXPECT_TRUE(starter.run(program::shell, place::current_directory));
        EXPECT_FALSE(fs::exists(root_ / "report"));
    }
    dup2(saved_input, 0);
    close(saved_input);
}

TEST_F(Launcher, FindsTheInstalledLayoutOrElseTheBuildLayout) {
    // Installed: P/bin/mq, P/libexec/morvalinqua, P/share/morvalinqua/mq.hlp.
    const fs::path prefix = root_ / "prefix";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "libexec" / "morvalinqua");
    fs::create_directories(prefix / "share" / "morvalinqua");
    std::ofstream(prefix / "share" / "morvalinqua" / "mq.hlp") << "help\n";
    suite_folders found = {};
    ASSERT_TRUE(find_suite_folders((prefix / "bin" / "mq").c_str(), found));
    EXPECT_EQ(fs::canonical(found.programs), prefix / "libexec" / "morvalinqua");
    EXPECT_EQ(fs::canonical(found.help), prefix / "share" / "morvalinqua");

    // The build: the programs beside mq, the help file in B/share/morvalinqua.
    const fs::path build = root_ / "build";
    fs::create_directories(build / "bin");
    fs::create_directories(build / "share" / "morvalinqua");
    std::ofstream(build / "share" / "morvalinqua" / "mq.hlp") << "help\n";
    ASSERT_TRUE(find_suite_folders((build / "bin" / "mq").c_str(), found));
    EXPECT_EQ(fs::canonical(found.programs), build / "bin");
    EXPECT_EQ(fs::canonical(found.help), build / "share" / "morvalinqua");

    // No help file there: the one beside mq, or else mq's folder, where the
    // help viewer says that the file is missing.
    fs::remove(build / "share" / "morvalinqua" / "mq.hlp");
    ASSERT_TRUE(find_suite_folders((build / "bin" / "mq").c_str(), found));
    EXPECT_EQ(fs::canonical(found.help), build / "bin");

    EXPECT_FALSE(find_suite_folders("mq", found));
    const std::string too_long = "/" + std::string(path_capacity, 'a') + "/mq";
    EXPECT_FALSE(find_suite_folders(too_long.c_str(), found));
}

}  // namespace
}  // namespace mq::main_menu

// Each of the six programs, run with no keys, where its final screen cannot
// be written: standard output on /dev/full or on a pipe nobody reads. The
// program says so on standard error and ends with status 1; with an output
// that takes the screen it ends with 0 and says nothing.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fresh_directory.h"

namespace {

struct outcome {
    std::string status;  // "exit N", "signal N" or "hung"
    std::string errors;  // what it wrote on standard error
};

enum class output { file, full_disk, closed_pipe };

// Runs program from MQ_BIN, input at its end at once, output as asked.
outcome run(const std::string& program, output where) {
    int errors[2];
    int screen[2];
    if (pipe2(errors, O_CLOEXEC) != 0 || pipe2(screen, O_CLOEXEC) != 0) return {"no pipe", ""};
    // The screen pipe has no reader from the start: closed only after the
    // fork, a slow parent would still hold it open when the child writes.
    close(screen[0]);
    const std::string path = std::string(MQ_BIN) + "/" + program;
    const pid_t child = fork();
    if (child < 0) return {"no child", ""};
    if (child == 0) {
        int out = -1;
        switch (where) {
            case output::file:
                out = open("screen.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
                break;
            case output::full_disk:
                out = open("/dev/full", O_WRONLY);
                break;
            case output::closed_pipe:
                out = screen[1];
                break;
        }
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(errors[1], 2) < 0)
            _exit(120);
        // The child starts with SIGPIPE as a shell would leave it.
        signal(SIGPIPE, SIG_DFL);
        execl(path.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(121);
    }
    close(screen[1]);
    close(errors[1]);
    std::string text;
    char chunk[512];
    alarm(20);  // a hang kills the test, a failure, instead of stalling it
    for (ssize_t got; (got = read(errors[0], chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(got));
    close(errors[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child) return {"not waited for", text};
    alarm(0);
    if (WIFSIGNALED(status)) return {"signal " + std::to_string(WTERMSIG(status)), text};
    return {"exit " + std::to_string(WEXITSTATUS(status)), text};
}

class OutputFailures : public mq::test_support::fresh_directory,
                       public ::testing::WithParamInterface<const char*> {};

TEST_P(OutputFailures, AScreenThatCannotBeWrittenIsAFailureWithAMessage) {
    const std::string program = GetParam();
    const struct {
        output where;
        const char* status;
        std::string errors;
    } cases[] = {
        {output::file, "exit 0", ""},
        {output::full_disk, "exit 1",
         program + ": cannot write to standard output: No space left on device\n"},
        {output::closed_pipe, "exit 1",
         program + ": cannot write to standard output: Broken pipe\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.where));
        const outcome seen = run(program, c.where);
        EXPECT_EQ(seen.status, c.status);
        EXPECT_EQ(seen.errors, c.errors);
    }
    // The screen that could be written is the 25 rows of the final screen.
    const std::string screen = contents("screen.txt");
    EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 25);
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, OutputFailures,
                         ::testing::Values("mq", "editor", "runner", "creator", "helpview",
                                           "diskmgr"));

}  // namespace

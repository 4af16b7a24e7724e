// mq check and mq run on programs of 1,000 and 32,000 lines: the time must
// grow with the length and no faster (at most 40 times for 32 times the
// lines), mq run must take no longer than the runner's batch mode on the
// same program and answers, and mq check as a command no longer than 3 times
// cat of the same file. Prints the ratios and any aim missed.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "bench/timing.h"
#include "mq/tools.h"
#include "runner/runner.h"
#include "toolkit/script.h"

namespace {

constexpr int short_length = 1000;
constexpr int long_length = 32000;

// Questions of nine lines (a fresh screen, a message, a question and its
// IF), the last line CONCLUSIONS; the answers alternate so both conclusions
// are taken.
void write_program(int length, std::string& answers) {
    std::string bytes;
    answers.clear();
    const int questions = (length - 1) / 9;
    for (int i = 0; i < questions; ++i) {
        const std::string n = std::to_string(i);
        bytes += "CLS\r\nPRINT\r\nPart " + n + "\r\nASK\r\nIs it " + n + "?\r\nIF\r\nYES\r\nNot " +
                 n + "\r\nIt is " + n + "\r\n";
        answers += i % 2 == 0 ? "yes\n" : "no\n";
    }
    for (int i = 9 * questions; i < length - 1; ++i)
        bytes += "CLS\r\n";
    bytes += "CONCLUSIONS\r\n";
    std::ofstream("TOOLS.MQP", std::ios::binary | std::ios::trunc) << bytes;
    std::ofstream("TOOLS.ANS", std::ios::binary | std::ios::trunc) << answers;
}

std::FILE* nowhere = nullptr;

// Every question records a conclusion, thousands on one path, which the
// conclusions screen cannot list: a finding the program means.
constexpr char disabled[] = "--disable=too-many-conclusions";

using mq::bench::best_of;
using mq::bench::fail;

struct timings {
    double check;
    double run;
    double runner;
};

timings time_length(int length) {
    std::string answers;
    write_program(length, answers);
    const int repeats = length <= short_length ? 200 : 10;
    timings t = {};
    t.check = best_of(repeats, [] {
        if (mq::tools::check_command({"TOOLS", false, disabled + 10}, nowhere, nowhere) != 0)
            fail("the program is not clean");
    });
    mq::tools::run_options options;
    options.name = "TOOLS";
    options.answers = "TOOLS.ANS";
    t.run = best_of(repeats, [&] {
        if (mq::tools::run_command(options, stdin, nowhere, nowhere) != 0) {
            fail("mq run did not reach the conclusions");
        }
    });
    const std::string typed = "TOOLS\n" + answers + "\n";
    t.runner = best_of(repeats, [&] {
        mq::script_console con(true);
        con.record(false);
        con.type(typed);
        mq::runner::run_runner();
        if (mq::runner::state.next_conclusion != (length - 1) / 9 + 1) {
            fail("the runner did not record every conclusion");
        }
    });
    std::printf("%6d lines: mq check %8.2f ms, mq run %8.2f ms, runner in batch mode %8.2f ms\n",
                length, t.check, t.run, t.runner);
    return t;
}

// Runs a program with its output to /dev/null and waits for it; its status.
int run_program(const char* path, const char* first, const char* second,
                const char* third = nullptr) {
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(path, path, first, second, third, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// mq check as a command against cat of the same 32,000-line file, each a
// process of its own: the best of several runs of each, taken in turn, so
// that a machine that speeds up or slows down meanwhile moves both alike.
double check_against_cat() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) fail("cannot find the benchmark's own folder");
    std::string mq(self, static_cast<std::size_t>(length));
    mq = mq.substr(0, mq.rfind('/')) + "/../bin/mq";
    std::string answers;
    write_program(long_length, answers);
    double cat = 1e30;
    double check = 1e30;
    for (int round = 0; round < 30; ++round) {
        cat = std::min(cat, best_of(1, [] {
                           if (run_program("/bin/cat", "TOOLS.MQP", nullptr) != 0)
                               fail("cat failed");
                       }));
        check = std::min(check, best_of(1, [&] {
                             if (run_program(mq.c_str(), "check", "TOOLS", disabled) != 0)
                                 fail("mq check found something");
                         }));
    }
    std::printf("mq check %.2f ms against cat %.2f ms on 32,000 lines: %.1fx (at most 3x)\n", check,
                cat, check / cat);
    return check / cat;
}

}  // namespace

int main() {
    nowhere = std::fopen("/dev/null", "w");
    if (nowhere == nullptr) fail("cannot open /dev/null");
    const timings short_run = time_length(short_length);
    const timings long_run = time_length(long_length);
    const double against_cat = check_against_cat();
    std::remove("TOOLS.MQP");
    std::remove("TOOLS.ANS");

    const double check_ratio = long_run.check / short_run.check;
    const double run_ratio = long_run.run / short_run.run;
    const double against_runner = long_run.run / long_run.runner;
    std::printf("32,000 lines against 1,000: mq check %.1fx, mq run %.1fx (at most 40x)\n",
                check_ratio, run_ratio);
    std::printf("mq run against the runner in batch mode on 32,000 lines: %.2fx (at most 1x)\n",
                against_runner);
    // A missed aim is reported, not turned into a failed run: the figures are
    // ratios of this run, and a busy machine moves them all.
    if (check_ratio > 40 || run_ratio > 40)
        std::printf("missed: the time grows faster than the length\n");
    if (against_runner > 1) std::printf("missed: mq run is slower than the runner\n");
    if (against_cat > 3) std::printf("missed: mq check takes more than 3 times cat\n");
    return 0;
}

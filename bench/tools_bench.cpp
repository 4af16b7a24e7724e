// mq check and mq run on programs of 1,000 and 32,000 lines: the time must
// grow with the length and no faster (at most 40 times for 32 times the
// lines), and mq run must take no longer than the runner's batch mode on
// the same program and answers. Prints the ratios and any aim missed.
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

// Questions of eight lines (a message, a question and its IF), the last
// line CONCLUSIONS; the answers alternate so both conclusions are taken.
void write_program(int length, std::string& answers) {
    std::string bytes;
    answers.clear();
    const int questions = (length - 1) / 8;
    for (int i = 0; i < questions; ++i) {
        const std::string n = std::to_string(i);
        bytes += "PRINT\r\nPart " + n + "\r\nASK\r\nIs it " + n + "?\r\nIF\r\nYES\r\nNot " + n +
                 "\r\nIt is " + n + "\r\n";
        answers += i % 2 == 0 ? "yes\n" : "no\n";
    }
    for (int i = 8 * questions; i < length - 1; ++i)
        bytes += "CLS\r\n";
    bytes += "CONCLUSIONS\r\n";
    std::ofstream("TOOLS.MQP", std::ios::binary | std::ios::trunc) << bytes;
    std::ofstream("TOOLS.ANS", std::ios::binary | std::ios::trunc) << answers;
}

std::FILE* nowhere = nullptr;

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
        if (mq::tools::check_command("TOOLS", nowhere, nowhere) != 0)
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
        if (mq::runner::state.next_conclusion != (length - 1) / 8 + 1) {
            fail("the runner did not record every conclusion");
        }
    });
    std::printf("%6d lines: mq check %8.2f ms, mq run %8.2f ms, runner in batch mode %8.2f ms\n",
                length, t.check, t.run, t.runner);
    return t;
}

}  // namespace

int main() {
    nowhere = std::fopen("/dev/null", "w");
    if (nowhere == nullptr) fail("cannot open /dev/null");
    const timings short_run = time_length(short_length);
    const timings long_run = time_length(long_length);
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
    return 0;
}

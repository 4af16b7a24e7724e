// mq test --mutate on a knowledge base of 1,000 lines with 100 cases: at
// most 30 times one mq test of the same files. Prints the figures, the
// mutants' counts and whether the aim was met.
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "bench/timing.h"
#include "mq/tools.h"

namespace {

constexpr int length = 1000;
constexpr int cases = 100;

// Questions of eight lines (a message, a question and its IF), a fresh
// screen every tenth, up to the last line, CONCLUSIONS. Each case answers
// every question, yes and no in turn from a different start, so that the
// cases together take every branch and tell each answer from its
// neighbours'.
int write_files() {
    std::string bytes;
    int lines = 0;
    int questions = 0;
    while (lines + 9 <= length - 1) {
        const std::string n = std::to_string(questions);
        if (questions % 10 == 0) {
            bytes += "CLS\r\n";
            ++lines;
        }
        bytes += "PRINT\r\nPart " + n + "\r\nASK\r\nIs it " + n + "?\r\nIF\r\nYES\r\nNot " + n +
                 "\r\nIt is " + n + "\r\n";
        lines += 8;
        ++questions;
    }
    for (; lines < length - 1; ++lines)
        bytes += "CLS\r\n";
    bytes += "CONCLUSIONS\r\n";
    std::ofstream("MUT.MQP", std::ios::binary | std::ios::trunc) << bytes;

    std::string text;
    for (int c = 0; c < cases; ++c) {
        text += "test: case " + std::to_string(c) + "\n";
        std::string expected;
        for (int q = 0; q < questions; ++q) {
            const std::string n = std::to_string(q);
            const bool yes = (c + q) % 2 == 0;
            text += "ask: Is it " + n + "?\nanswer: " + (yes ? "yes" : "no") + "\n";
            expected += (yes ? "expect: It is " : "expect: Not ") + n + "\n";
        }
        text += expected;
    }
    std::ofstream("MUT.MQT", std::ios::binary | std::ios::trunc) << text;
    return questions;
}

using mq::bench::best_of;
using mq::bench::fail;

}  // namespace

int main() {
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    if (nowhere == nullptr) fail("cannot open /dev/null");
    const int questions = write_files();
    mq::tools::test_options options;
    options.name = "MUT";
    const double test = best_of(5, [&] {
        if (mq::tools::test_command(options, nowhere, nowhere) != 0) fail("a case failed");
    });
    options.mutate = true;
    const double mutate = best_of(3, [&] {
        if (mq::tools::test_command(options, nowhere, nowhere) != 0)
            fail("a mutant survived the cases");
    });
    // The counts, from one run more.
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* report = open_memstream(&text, &size);
    if (report == nullptr) fail("cannot catch the report");
    mq::tools::test_command(options, report, nowhere);
    std::fclose(report);
    const std::string shown(text, size);
    std::free(text);
    const std::size_t last = shown.rfind(" mutants killed");
    const std::size_t from = shown.rfind('\n', last) + 1;
    std::remove("MUT.MQP");
    std::remove("MUT.MQT");

    const double ratio = mutate / test;
    std::printf("%d lines, %d questions, %d cases, a machine of %u processors\n", length, questions,
                cases, std::thread::hardware_concurrency());
    std::printf("mq test %8.2f ms, mq test --mutate %8.2f ms (%s)\n", test, mutate,
                shown.substr(from, last - from).c_str());
    std::printf("--mutate against mq test: %.1fx (at most 30x): %s\n", ratio,
                ratio <= 30 ? "met" : "missed");
    // A missed aim is reported, not turned into a failed run: the figures are
    // ratios of this run, and a busy machine moves them all.
    return 0;
}

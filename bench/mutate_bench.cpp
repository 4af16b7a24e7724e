// mq test --mutate on a knowledge base of 1,000 lines with 100 cases, and
// on identification keys of 250 and 1,000 results with a case for each: at
// most 30 times one mq test of the same files. Prints the figures, the
// mutants' counts and whether each aim was met.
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

// The worst shape for mutants: an identification key of one question and
// an IF for each of its results, a case for each result that answers it
// and expects every conclusion. Each IF's mutants are told only by its own
// case, and each case answers what the next IFs take as answers of theirs.
void write_key(int results) {
    std::string bytes = "ASK\r\nWhich one?\r\n";
    for (int i = 0; i < results; ++i) {
        const std::string n = std::to_string(i);
        bytes += "IF\r\nR" + n + "\r\nnot " + n + "\r\nis " + n + "\r\n";
    }
    bytes += "CONCLUSIONS\r\n";
    std::ofstream("KEY.MQP", std::ios::binary | std::ios::trunc) << bytes;
    std::ofstream file("KEY.MQT", std::ios::binary | std::ios::trunc);
    for (int c = 0; c < results; ++c) {
        file << "test: result " << c << "\nask: Which one?\nanswer: r" << c << "\n";
        for (int i = 0; i < results; ++i)
            file << (i == c ? "expect: is " : "expect: not ") << i << "\n";
    }
}

struct timings {
    double test;
    double mutate;
};

// The best of several runs of mq test NAME and of mq test NAME --mutate,
// each of which must pass, mutants and all.
timings time_both(const char* name, int runs, std::FILE* nowhere) {
    mq::tools::test_options options;
    options.name = name;
    timings t = {};
    t.test = best_of(runs + 2, [&] {
        if (mq::tools::test_command(options, nowhere, nowhere) != 0) fail("a case failed");
    });
    options.mutate = true;
    t.mutate = best_of(runs, [&] {
        if (mq::tools::test_command(options, nowhere, nowhere) != 0)
            fail("a mutant survived the cases");
    });
    return t;
}

// --mutate against mq test on the key of `results` results: the ratio.
double time_key(int results, std::FILE* nowhere) {
    write_key(results);
    const timings t = time_both("KEY", 1, nowhere);
    std::remove("KEY.MQP");
    std::remove("KEY.MQT");
    std::printf(
        "a key of %d results and %d cases: mq test %8.2f ms, mq test --mutate %8.2f ms: "
        "%.1fx\n",
        results, results, t.test, t.mutate, t.mutate / t.test);
    return t.mutate / t.test;
}

}  // namespace

int main() {
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    if (nowhere == nullptr) fail("cannot open /dev/null");
    const int questions = write_files();
    const auto [test, mutate] = time_both("MUT", 3, nowhere);
    mq::tools::test_options options;
    options.name = "MUT";
    options.mutate = true;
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
    double key = 0;
    for (const int results : {250, 1000})
        key = time_key(results, nowhere);
    std::printf("--mutate against mq test on the key of 1000 results: %.1fx (at most 30x): %s\n",
                key, key <= 30 ? "met" : "missed");
    // A missed aim is reported, not turned into a failed run: the figures are
    // ratios of this run, and a busy machine moves them all.
    return 0;
}

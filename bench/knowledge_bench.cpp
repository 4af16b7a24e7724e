// mq test on a knowledge base of 1,000 and of 32,000 lines, 1,000 cases
// each: the time must grow with the length and no faster (at most 40 times
// for 32 times the lines). And mq test --generate on 32,000 lines of
// questions: at most 10 times mq check of the same file. Prints the ratios
// and any aim missed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "bench/timing.h"
#include "mq/tools.h"

namespace {

constexpr int short_length = 1000;
constexpr int long_length = 32000;
constexpr int questions = 40;
constexpr int cases = 1000;

// Forty questions spread over the program, each with its IF, messages in
// between, the last line CONCLUSIONS; and a case file of 1,000 cases that
// each answer every question, half of them yes.
void write_files(int length) {
    std::string bytes;
    const int block = (length - 1) / questions;  // at least the 6 lines of ASK and IF
    int lines = 0;
    for (int q = 0; q < questions; ++q) {
        const std::string n = std::to_string(q);
        bytes += "ASK\r\nIs it " + n + "?\r\nIF\r\nYES\r\nNot " + n + "\r\nIt is " + n + "\r\n";
        lines += 6;
        for (int i = 6; i + 1 < block; i += 2, lines += 2)
            bytes += "PRINT\r\nPart " + n + "\r\n";
    }
    for (; lines < length - 1; ++lines)
        bytes += "CLS\r\n";
    bytes += "CONCLUSIONS\r\n";
    std::ofstream("KB.MQP", std::ios::binary | std::ios::trunc) << bytes;

    std::string text;
    for (int c = 0; c < cases; ++c) {
        text += "test: case " + std::to_string(c) + "\n";
        std::string expected;
        // Listed last question first: the answers are keyed, not positional.
        for (int q = questions - 1; q >= 0; --q) {
            const std::string n = std::to_string(q);
            const bool yes = (c + q) % 2 == 0;
            text += "ask: Is it " + n + "?\nanswer: " + (yes ? "yes" : "no") + "\n";
        }
        for (int q = 0; q < questions; ++q) {
            const std::string n = std::to_string(q);
            expected += ((c + q) % 2 == 0 ? "expect: It is " : "expect: Not ") + n + "\n";
        }
        text += expected;
    }
    std::ofstream("KB.MQT", std::ios::binary | std::ios::trunc) << text;
}

std::FILE* nowhere = nullptr;

using mq::bench::best_of;
using mq::bench::fail;

double time_test(int length) {
    write_files(length);
    mq::tools::test_options options;
    options.name = "KB";
    const double ms = best_of(5, [&] {
        if (mq::tools::test_command(options, nowhere, nowhere) != 0) fail("a case failed");
    });
    std::printf("%6d lines, %d cases: mq test %8.2f ms\n", length, cases, ms);
    return ms;
}

// Questions of eight lines (a message, a question and its IF) up to the
// last line, CONCLUSIONS: every IF has two branches to take.
void write_questions(int length) {
    std::string bytes;
    const int blocks = (length - 1) / 8;
    for (int i = 0; i < blocks; ++i) {
        const std::string n = std::to_string(i);
        bytes += "PRINT\r\nPart " + n + "\r\nASK\r\nIs it " + n + "?\r\nIF\r\nYES\r\nNot " + n +
                 "\r\nIt is " + n + "\r\n";
    }
    for (int i = 8 * blocks; i < length - 1; ++i)
        bytes += "CLS\r\n";
    bytes += "CONCLUSIONS\r\n";
    std::ofstream("GEN.MQP", std::ios::binary | std::ios::trunc) << bytes;
}

double generate_against_check() {
    write_questions(long_length);
    const double check = best_of(5, [] { mq::tools::check_command("GEN", nowhere, nowhere); });
    mq::tools::test_options options;
    options.name = "GEN";
    options.generate = true;
    const double generate = best_of(5, [&] {
        if (mq::tools::test_command(options, nowhere, nowhere) != 0) fail("--generate failed");
    });
    std::remove("GEN.MQP");
    std::printf("%6d lines: mq check %8.2f ms, mq test --generate %8.2f ms\n", long_length, check,
                generate);
    return generate / check;
}

}  // namespace

int main() {
    nowhere = std::fopen("/dev/null", "w");
    if (nowhere == nullptr) fail("cannot open /dev/null");
    const double short_run = time_test(short_length);
    const double long_run = time_test(long_length);
    std::remove("KB.MQP");
    std::remove("KB.MQT");
    const double ratio = long_run / short_run;
    std::printf("32,000 lines against 1,000, 1,000 cases each: mq test %.1fx (at most 40x)\n",
                ratio);
    // A missed aim is reported, not turned into a failed run: the figures are
    // ratios of this run, and a busy machine moves them all.
    if (ratio > 40) std::printf("missed: mq test grows faster than the length\n");
    const double generate = generate_against_check();
    std::printf("mq test --generate against mq check on 32,000 lines: %.1fx (at most 10x)\n",
                generate);
    if (generate > 10) std::printf("missed: --generate is more than 10 times mq check\n");
    return 0;
}

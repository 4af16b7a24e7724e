// mq test on a knowledge base of 1,000 and of 32,000 lines, 1,000 cases
// each: the time must grow with the length and no faster (at most 40 times
// for 32 times the lines). And mq test --generate on 32,000 lines of
// questions: at most 10 times mq check of the same file. Then the worst
// shapes for the tools that cover a program, at 1,000, 8,000 and 32,000
// lines, each tool a process of its own beside mq check of the same file:
// mq graph within 2 s and 300 MB and growing no faster than the length (at
// most 40 times for 32 times the lines), mq test --generate within 10 s and
// 300 MB. Prints the figures and any aim missed.
#include <fcntl.h>
#include <sys/resource.h>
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

// ---- The worst shapes --------------------------------------------------

// One question, then IFs with an expected answer each, as a flattened
// decision tree has them: each records an empty conclusion unless its
// answer is given, and every one of them is a result to cover.
std::string one_question_many_answers(int length) {
    std::string bytes = "ASK\r\nWhich one is it?\r\n";
    int lines = 2;
    for (int i = 0; lines + 4 <= length - 1; ++i, lines += 4)
        bytes +=
            "IF\r\nANSWER " + std::to_string(i) + "\r\n\r\nResult " + std::to_string(i) + "\r\n";
    for (; lines < length - 1; ++lines)
        bytes += "CLS\r\n";
    return bytes + "CONCLUSIONS\r\n";
}

// ASK, IF, PRINT, ASK, IF, IF, ASK over and over, the first IF's expected
// answer one of 97 and the other two of 89, so that every answer recurs.
std::string recurring_answers(int length) {
    std::string bytes;
    int lines = 0;
    for (int k = 0; lines + 20 <= length - 1; ++k, lines += 20) {
        const std::string n = std::to_string(k);
        bytes += "ASK\r\nFirst " + n + "?\r\nIF\r\nA" + std::to_string(k % 97) + "\r\n\r\nGot A " +
                 n + "\r\nPRINT\r\nPart " + n + "\r\nASK\r\nSecond " + n + "?\r\nIF\r\nB" +
                 std::to_string(k % 89) + "\r\n\r\nGot B " + n + "\r\nIF\r\nB" +
                 std::to_string((k + 1) % 89) + "\r\n\r\nThen B " + n + "\r\nASK\r\nThird " + n +
                 "?\r\n";
    }
    for (; lines < length - 1; ++lines)
        bytes += "CLS\r\n";
    return bytes + "CONCLUSIONS\r\n";
}

struct process_figures {
    double ms;
    long peak_kib;  // the largest resident set of any run
};

// Runs mq with the arguments, its output to /dev/null, a few times: the
// best time and the largest peak memory, as the kernel counts them for
// the process (never less than this process's own at the fork).
process_figures run_mq(const std::string& mq, const char* command, const char* option) {
    process_figures figures = {1e30, 0};
    for (int r = 0; r < 3; ++r) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execl(mq.c_str(), mq.c_str(), command, "SHAPE", option, static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        struct rusage usage = {};
        if (child < 0 || wait4(child, &status, 0, &usage) != child) fail("cannot run mq");
        const auto stop = std::chrono::steady_clock::now();
        // mq check finds something to say on these shapes: status 1 is fine.
        if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) fail("mq failed on a worst shape");
        figures.ms =
            std::min(figures.ms, std::chrono::duration<double, std::milli>(stop - start).count());
        figures.peak_kib = std::max(figures.peak_kib, usage.ru_maxrss);
    }
    return figures;
}

std::string built_mq() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) fail("cannot find the benchmark's own folder");
    const std::string path(self, static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/')) + "/../bin/mq";
}

void worst_shapes() {
    const std::string mq = built_mq();
    if (access(mq.c_str(), X_OK) != 0) fail("bin/mq is not built beside the benchmark");
    const struct {
        const char* name;
        std::string (*make)(int);
    } shapes[] = {
        {"one ASK, then IFs of distinct answers", one_question_many_answers},
        {"ASK, IF, PRINT, ASK, IF, IF, ASK; 97 and 89 answers", recurring_answers},
    };
    constexpr int lengths[] = {1000, 8000, 32000};
    constexpr double graph_ms = 2000;
    constexpr double generate_ms = 10000;
    constexpr long most_kib = 300 * 1024;
    for (const auto& shape : shapes) {
        std::printf("%s:\n", shape.name);
        process_figures first[3] = {};
        process_figures last[3] = {};
        for (const int length : lengths) {
            std::ofstream("SHAPE.MQP", std::ios::binary | std::ios::trunc) << shape.make(length);
            const process_figures f[3] = {run_mq(mq, "check", nullptr),
                                          run_mq(mq, "graph", nullptr),
                                          run_mq(mq, "test", "--generate")};
            std::printf(
                "  %6d lines: check %8.1f ms %7ld KiB, graph %8.1f ms %7ld KiB, "
                "--generate %8.1f ms %7ld KiB\n",
                length, f[0].ms, f[0].peak_kib, f[1].ms, f[1].peak_kib, f[2].ms, f[2].peak_kib);
            for (int t = 0; t < 3; ++t) {
                if (length == lengths[0]) first[t] = f[t];
                last[t] = f[t];
            }
        }
        std::printf("  32,000 lines against 1,000: check %.1fx, graph %.1fx, --generate %.1fx\n",
                    last[0].ms / first[0].ms, last[1].ms / first[1].ms, last[2].ms / first[2].ms);
        if (last[1].ms > graph_ms || last[1].peak_kib > most_kib)
            std::printf("missed: mq graph beyond 2 s or 300 MB at 32,000 lines\n");
        if (last[1].ms / first[1].ms > 40)
            std::printf("missed: mq graph grows faster than the length\n");
        if (last[2].ms > generate_ms || last[2].peak_kib > most_kib)
            std::printf("missed: mq test --generate beyond 10 s or 300 MB at 32,000 lines\n");
    }
    std::remove("SHAPE.MQP");
}

}  // namespace

int main() {
    // First, while this process is small: the kernel counts a child's
    // memory up to its exec as the child's own peak.
    worst_shapes();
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

// Time to load and run a program of 1,000, 10,000 and 30,000 lines in batch
// mode, in-process, against reading the same file: the cost per line must
// stay flat as programs grow.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "runner/runner.h"
#include "toolkit/script.h"

namespace {

// Blocks of nine lines as the editor saves them (CLS, a message, a question
// and an IF), then filler up to the length and CONCLUSIONS last.
std::string program_of(int length, int& questions) {
    std::string bytes;
    questions = (length - 1) / 9;
    for (int i = 0; i < questions; ++i) {
        const std::string n = std::to_string(i);
        for (const std::string& line :
             {std::string("CLS"), std::string("PRINT"), "Message " + n, std::string("ASK"),
              "Question " + n + "?", std::string("IF"), std::string("YES"), "Not " + n,
              "Conclusion " + n}) {
            bytes += line + "\r\n";
        }
    }
    for (int i = 9 * questions; i < length - 1; ++i)
        bytes += "-\r\n";
    return bytes + "CONCLUSIONS\r\n";
}

// The best of several runs, in milliseconds, of the runner and of its floor:
// reading the same file and finding its line ends, the least that any
// loader does.
struct timing {
    double runner_ms;
    double floor_ms;
};

double read_lines_once(long& lines) {
    const auto start = std::chrono::steady_clock::now();
    lines = 0;
    const int descriptor = open("BENCH.MQP", O_RDONLY);
    if (descriptor < 0) return -1;
    char block[65536];
    ssize_t got = 0;
    while ((got = read(descriptor, block, sizeof block)) > 0) {
        for (ssize_t i = 0; i < got; ++i)
            lines += block[i] == '\n';
    }
    close(descriptor);
    const auto stop = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(stop - start).count();
}

timing time_run(int length) {
    int questions = 0;
    std::ofstream("BENCH.MQP", std::ios::binary | std::ios::trunc) << program_of(length, questions);
    std::string answers = "BENCH\n";
    for (int i = 0; i < questions; ++i)
        answers += i % 2 == 0 ? "yes\n" : "no\n";
    answers += "\n";
    timing best = {1e30, 1e30};
    const int repeats = length <= 1000 ? 60 : length <= 10000 ? 20 : 10;
    for (int r = 0; r < repeats; ++r) {
        mq::script_console con(true);
        con.record(false);
        con.type(answers);
        const auto start = std::chrono::steady_clock::now();
        mq::runner::run_runner();
        const auto stop = std::chrono::steady_clock::now();
        best.runner_ms = std::min(best.runner_ms,
                                  std::chrono::duration<double, std::milli>(stop - start).count());
        const int last = questions - 1;
        const std::string last_conclusion =
            (last % 2 == 0 ? "Conclusion " : "Not ") + std::to_string(last);
        if (con.row(24) != last_conclusion) {
            std::printf("the run of %d lines did not reach its conclusions\n", length);
            std::exit(1);
        }
        long lines = 0;
        const double floor_ms = read_lines_once(lines);
        if (floor_ms < 0 || lines != length) {
            std::printf("the floor read %ld lines of %d\n", lines, length);
            std::exit(1);
        }
        best.floor_ms = std::min(best.floor_ms, floor_ms);
    }
    return best;
}

}  // namespace

// Every figure is set against a floor measured in the same run, so that a
// busy machine slows both alike: the runner against reading its file, and
// the longer programs against the shortest.
int main() {
    char pattern[] = "/tmp/runner-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(pattern);

    const int lengths[] = {1000, 10000, 30000};
    timing times[3];
    std::printf("%-36s %11s %11s %13s\n", "runner, batch load and run", "runner ms", "floor ms",
                "runner/floor");
    for (int i = 0; i < 3; ++i) {
        times[i] = time_run(lengths[i]);
        std::printf("%-36s %11.3f %11.3f %13.1f\n", (std::to_string(lengths[i]) + " lines").c_str(),
                    times[i].runner_ms, times[i].floor_ms, times[i].runner_ms / times[i].floor_ms);
    }
    // The cost per line of the longer programs against that of the shortest,
    // in the same run: 1.0 when the time grows linearly with the length.
    std::printf("%-36s %11s %11s %13s\n", "cost per line, against 1,000 lines", "", "", "ratio");
    double worst = 0;
    for (int i = 1; i < 3; ++i) {
        const double ratio = (times[i].runner_ms / lengths[i]) / (times[0].runner_ms / lengths[0]);
        worst = std::max(worst, ratio);
        std::printf("%-36s %11s %11s %13.2f\n", (std::to_string(lengths[i]) + " lines").c_str(), "",
                    "", ratio);
    }
    std::printf("%s\n", worst < 3.0 ? "runner time grows linearly"
                                    : "runner time grows faster than linearly");

    std::filesystem::current_path(previous);
    std::filesystem::remove_all(pattern);
    return 0;
}

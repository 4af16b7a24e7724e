// Time to load and run a program of 1,000, 10,000 and 30,000 lines in batch
// mode, in-process: the cost per line must stay flat as programs grow.
#include <unistd.h>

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

// The best of several runs, in milliseconds.
double time_run(int length) {
    int questions = 0;
    std::ofstream("BENCH.MQP", std::ios::binary | std::ios::trunc) << program_of(length, questions);
    std::string answers = "BENCH\n";
    for (int i = 0; i < questions; ++i)
        answers += i % 2 == 0 ? "yes\n" : "no\n";
    answers += "\n";
    double best = 1e30;
    const int repeats = length <= 1000 ? 60 : length <= 10000 ? 20 : 10;
    for (int r = 0; r < repeats; ++r) {
        mq::script_console con(true);
        con.record(false);
        con.type(answers);
        const auto start = std::chrono::steady_clock::now();
        mq::runner::run_runner();
        const auto stop = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(stop - start).count();
        if (ms < best) best = ms;
        const int last = questions - 1;
        const std::string last_conclusion =
            (last % 2 == 0 ? "Conclusion " : "Not ") + std::to_string(last);
        if (con.row(24) != last_conclusion) {
            std::printf("the run of %d lines did not reach its conclusions\n", length);
            std::exit(1);
        }
    }
    return best;
}

}  // namespace

int main() {
    char pattern[] = "/tmp/runner-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(pattern);

    const int lengths[] = {1000, 10000, 30000};
    double times[3];
    for (int i = 0; i < 3; ++i) {
        times[i] = time_run(lengths[i]);
        std::printf("%-44s %8.3f ms %8.1f ns/line\n",
                    ("runner load and run, " + std::to_string(lengths[i]) + " lines").c_str(),
                    times[i], times[i] * 1e6 / lengths[i]);
    }
    const double growth = times[2] / times[0];
    std::printf("%-44s %8.1f (linear: 30.0)\n", "runner growth, 30,000 lines against 1,000",
                growth);
    std::printf("%-44s %8.1f (linear: 3.0)\n", "runner growth, 30,000 lines against 10,000",
                times[2] / times[1]);

    std::filesystem::current_path(previous);
    std::filesystem::remove_all(pattern);
    // Well past linear: a cost per line at 30,000 three times that at 1,000.
    const bool linear = growth < 3 * 30.0;
    std::printf("%s\n",
                linear ? "runner time grows linearly" : "RUNNER TIME GROWS FASTER THAN LINEAR");
    return linear ? 0 : 1;
}

// The runner in batch mode against mq run, as whole processes on the same
// 32,000-line program and 5,000 answers: the runner with its keys from a
// regular file (and from a pipe, for the figure), mq run with --answers,
// both writing to /dev/null. The commands are run in turn, round after
// round, and each runner time is set against the mq run of its round. It
// prints its table and ends with status 0 whatever the figures are; it
// fails when a run does not reach its conclusions.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/pty.h"

namespace {

constexpr int program_lines = 32000;
constexpr int answers = 5000;

// Questions of six lines (ASK, the question, IF, the expected answer and the
// two conclusions), a PRINT before every tenth, CLS filling up to the length
// and CONCLUSIONS last; the answers alternate so both conclusions are taken.
void write_files() {
    std::string program;
    std::string answer_lines;
    int lines = 0;
    for (int q = 0; q < answers; ++q) {
        const std::string n = std::to_string(q);
        if (q % 10 == 0) {
            program += "PRINT\r\nPart " + n + "\r\n";
            lines += 2;
        }
        program += "ASK\r\nIs it " + n + "?\r\nIF\r\nYES\r\nNot " + n + "\r\nIt is " + n + "\r\n";
        lines += 6;
        answer_lines += q % 2 == 0 ? "yes\n" : "no\n";
    }
    for (; lines < program_lines - 1; ++lines)
        program += "CLS\r\n";
    program += "CONCLUSIONS\r\n";
    std::ofstream("BATCH.MQP", std::ios::binary) << program;
    std::ofstream("answers.txt", std::ios::binary) << answer_lines;
    std::ofstream("keys.txt", std::ios::binary) << "BATCH\n" + answer_lines + "\n";
}

// Runs argv with standard input from input (or a pipe fed from it), output
// to output; returns the wall time in ms, or -1 when it failed.
double run_ms(const std::vector<std::string>& argv, const char* input, bool through_pipe,
              const char* output) {
    int pipe_ends[2] = {-1, -1};
    if (through_pipe && pipe(pipe_ends) != 0) return -1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = through_pipe ? pipe_ends[0] : open(input, O_RDONLY);
        const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) _exit(127);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        if (through_pipe) close(pipe_ends[1]);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    if (through_pipe) {
        close(pipe_ends[0]);
        std::ifstream source(input, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(source)),
                                std::istreambuf_iterator<char>());
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(pipe_ends[1], bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        close(pipe_ends[1]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto stop = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double, std::milli>(stop - start).count();
}

bool holds(const char* file, const std::string& text) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.find(text) != std::string::npos;
}

}  // namespace

int main() {
    const std::filesystem::path build = std::filesystem::current_path();
    const std::string runner = (build / "bin/runner").string();
    const std::string mq = (build / "bin/mq").string();
    if (!executable(runner) || !executable(mq)) {
        std::printf(
            "batch: bin/runner or bin/mq is not built here; run from the build directory\n");
        return 1;
    }
    char folder[] = "/tmp/batch-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    std::filesystem::current_path(folder);
    write_files();

    // The last conclusion each must reach.
    const std::string last = "Not " + std::to_string(answers - 1);
    // One run of each to check that they reach their conclusions.
    bool ok = run_ms({runner}, "keys.txt", false, "runner.txt") >= 0 && holds("runner.txt", last) &&
              run_ms({mq, "run", "BATCH", "--answers", "answers.txt"}, "/dev/null", false,
                     "mq.txt") >= 0 &&
              holds("mq.txt", last);
    std::vector<double> file_ratio;
    std::vector<double> pipe_ratio;
    std::vector<double> mq_ms;
    std::vector<double> file_ms;
    std::vector<double> pipe_ms;
    constexpr int rounds = 21;
    for (int round = 0; round < rounds && ok; ++round) {
        const double m = run_ms({mq, "run", "BATCH", "--answers", "answers.txt"}, "/dev/null",
                                false, "/dev/null");
        const double f = run_ms({runner}, "keys.txt", false, "/dev/null");
        const double p = run_ms({runner}, "keys.txt", true, "/dev/null");
        ok = m > 0 && f > 0 && p > 0;
        mq_ms.push_back(m);
        file_ms.push_back(f);
        pipe_ms.push_back(p);
        file_ratio.push_back(f / m);
        pipe_ratio.push_back(p / m);
    }
    std::filesystem::current_path(build);
    std::filesystem::remove_all(folder);
    if (!ok) {
        std::printf("batch: a run did not reach its conclusions; no figure is valid\n");
        return 1;
    }
    std::printf("batch runs of %d lines with %d answers, %d rounds in turn, medians\n",
                program_lines, answers, rounds);
    std::printf("  %-40s %9.2f ms\n", "mq run --answers FILE", median(mq_ms));
    std::printf("  %-40s %9.2f ms %6.2f x mq run\n", "runner < FILE", median(file_ms),
                median(file_ratio));
    std::printf("  %-40s %9.2f ms %6.2f x mq run\n", "runner from a pipe (one byte a read)",
                median(pipe_ms), median(pipe_ratio));
    std::printf("aims: the runner from a file within 1.3 x mq run (%s)\n",
                median(file_ratio) <= 1.3 ? "met" : "missed");
    return 0;
}

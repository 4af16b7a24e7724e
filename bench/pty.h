// Runs a program in a pseudo-terminal of 80x25 and reads what it sends, and
// the helpers the terminal benchmarks share: medians, the test for an
// installed peer, and the floor program every time is set against.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

struct pty_run {
    pid_t pid = -1;
    int fd = -1;
    std::chrono::steady_clock::time_point started;

    explicit pty_run(const std::string& program) : pty_run(std::vector<std::string>{program}) {}

    // Starts argv[0] with its arguments, TERM=xterm-256color.
    explicit pty_run(const std::vector<std::string>& argv) {
        struct winsize size {};
        size.ws_row = 25;
        size.ws_col = 80;
        started = std::chrono::steady_clock::now();
        pid = forkpty(&fd, nullptr, nullptr, &size);
        if (pid == 0) {
            std::vector<char*> args;
            for (const std::string& arg : argv)
                args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            setenv("TERM", "xterm-256color", 1);
            execv(args[0], args.data());
            _exit(127);
        }
    }

    // Waits up to timeout_ms for output and appends it to got; false when
    // nothing came or the program has gone.
    bool read_some(std::string& got, int timeout_ms) const {
        struct pollfd p {
            fd, POLLIN, 0
        };
        if (poll(&p, 1, timeout_ms) <= 0) return false;
        char buffer[65536];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        got.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    // Reads until the output holds marker; returns what was read.
    std::string read_until(const std::string& marker, int timeout_ms = 3000) const {
        std::string got;
        while (read_some(got, timeout_ms) && got.find(marker) == std::string::npos) {
        }
        return got;
    }

    // Reads one frame: what comes until the output is quiet for quiet_ms.
    std::string read_frame(int quiet_ms = 60) const {
        std::chrono::steady_clock::time_point last;
        return read_until_quiet(quiet_ms, last);
    }

    // Reads until nothing has come for quiet_ms; returns the bytes and, in
    // last_byte, when the last of them arrived.
    std::string read_until_quiet(int quiet_ms,
                                 std::chrono::steady_clock::time_point& last_byte) const {
        std::string got;
        last_byte = std::chrono::steady_clock::now();
        while (read_some(got, quiet_ms))
            last_byte = std::chrono::steady_clock::now();
        return got;
    }

    void send(const std::string& bytes) const {
        [[maybe_unused]] const ssize_t n = write(fd, bytes.data(), bytes.size());
    }

    // Waits for the program to end; returns its CPU time in microseconds.
    long finish() {
        // Drain output so the program never blocks on a full terminal.
        std::string rest = read_until("\x01\x02\x03", 500);
        struct rusage usage {};
        int status = 0;
        wait4(pid, &status, 0, &usage);
        close(fd);
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000L + usage.ru_utime.tv_usec +
               usage.ru_stime.tv_usec;
    }
};

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline bool executable(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IXUSR) != 0;
}

// The floor every time is measured against: bench/menu_probe, a program of
// the toolkit alone, linked as the suite's programs are, that draws the
// title frame and a boxed menu and ends on its last entry. Medians of runs:
// its CPU time in microseconds and its time to the first frame in ms.
struct floor_figures {
    double cpu_us = 0;
    double start_ms = 0;
};
inline floor_figures measure_floor(const std::string& probe = "bench/menu_probe", int runs = 20) {
    std::vector<double> cpu;
    std::vector<double> start;
    for (int run = 0; run < runs; ++run) {
        pty_run floor(probe);
        floor.read_until("Return to the Main Menu");
        start.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                  floor.started)
                            .count());
        floor.send("\x1b[A\r");  // up from the first entry wraps to the last
        cpu.push_back(static_cast<double>(floor.finish()));
    }
    return {median(cpu), median(start)};
}

// Start-up and memory of every program of the suite, in pseudo-terminals of
// 80x25, against the floor: bench/start_floor, a C++ program that writes one
// byte and waits, linked as the programs are. The programs and the floor are
// started in turn, round after round, so that a machine that speeds up or
// slows down moves them all alike; each start is set against the floor's of
// the same round. Figures: the time from the start to the last byte of the
// first screen, and what is resident (VmRSS) while the program waits at its
// first prompt. It prints its table and ends with status 0 whatever the
// figures are; it fails when a program is not there or shows no first screen.
// Each round starts with a different program, so none always comes first.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/pty.h"

namespace {

struct program {
    const char* name;
    const char* path;
    const char* first_prompt;  // text of its first screen
    std::vector<double> start_ms;
    std::vector<double> ratio;  // start against the floor's in the same round
    std::vector<double> resident_kib;
};

// VmRSS of a running process, in KiB; 0 when it cannot be read.
double resident_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6);
    }
    return 0;
}

// Starts the program, waits for its first screen (until the terminal has
// been quiet for a while) and measures; false when the screen never came.
bool measure_once(const std::string& path, const char* first_prompt, double& start_ms,
                  double& kib) {
    pty_run run(path);
    std::chrono::steady_clock::time_point last;
    const std::string screen = run.read_until_quiet(80, last);
    start_ms = std::chrono::duration<double, std::milli>(last - run.started).count();
    kib = resident_kib(run.pid);
    kill(run.pid, SIGTERM);
    run.finish();
    return !screen.empty() && screen.find(first_prompt) != std::string::npos;
}

}  // namespace

int main() {
    const std::filesystem::path build = std::filesystem::current_path();
    std::vector<program> programs = {
        {"floor (one byte)", "bench/start_floor", "x", {}, {}, {}},
        {"editor", "bin/editor", "CMND>", {}, {}, {}},
        {"runner", "bin/runner", "Please enter the name of the program to run", {}, {}, {}},
        {"creator", "bin/creator", "Please enter the programs filename", {}, {}, {}},
        {"helpview", "bin/helpview", "Return to the Main Menu", {}, {}, {}},
        {"diskmgr", "bin/diskmgr", "Please select function you require", {}, {}, {}},
        {"mq", "bin/mq", "Please select function you require", {}, {}, {}},
#ifdef MQ_TWIN_LABEL
        // mq linked with the C++ runtime the other way (MQ_STATIC_RUNTIME).
        {MQ_TWIN_LABEL, "bench/mq_twin", "Please select function you require", {}, {}, {}},
#endif
    };
    for (program& p : programs) {
        const std::string path = (build / p.path).string();
        if (!executable(path)) {
            std::printf("start-up: %s is not built here; run from the build directory\n", p.path);
            return 1;
        }
    }
    // A folder of its own with the help file, for the help viewer.
    char folder[] = "/tmp/startup-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    std::filesystem::copy_file(MQ_HELP_FILE, std::filesystem::path(folder) / "mq.hlp");
    std::filesystem::current_path(folder);

    constexpr int rounds = 21;
    bool shown = true;
    // Each round starts with the next program, so that none always comes
    // first after the pause between rounds.
    const std::size_t count = programs.size();
    for (int round = 0; round < rounds && shown; ++round) {
        std::vector<double> ms(count);
        for (std::size_t i = 0; i < count; ++i) {
            program& p = programs[(static_cast<std::size_t>(round) + i) % count];
            double kib = 0;
            double taken = 0;
            shown = measure_once((build / p.path).string(), p.first_prompt, taken, kib) && shown;
            ms[static_cast<std::size_t>(&p - programs.data())] = taken;
            p.resident_kib.push_back(kib);
        }
        for (std::size_t i = 0; i < count; ++i) {
            programs[i].start_ms.push_back(ms[i]);
            programs[i].ratio.push_back(ms[0] > 0 ? ms[i] / ms[0] : 0);
        }
    }
    std::filesystem::current_path(build);
    std::filesystem::remove_all(folder);
    if (!shown) {
        std::printf("start-up: a program showed no first screen; no figure is valid\n");
        return 1;
    }

    std::printf("start-up and memory, 80x25 pty, %d rounds in turn, medians\n", rounds);
    std::printf("  %-18s %14s %14s %14s\n", "", "first screen", "against floor", "resident");
    bool start_met = true;
    bool memory_met = true;
    for (const program& p : programs) {
        const double ratio = median(p.ratio);
        const double kib = median(p.resident_kib);
        std::printf("  %-18s %11.2f ms %14.2f %10.0f KiB\n", p.name, median(p.start_ms), ratio,
                    kib);
        if (&p == &programs[0]) continue;
        start_met = start_met && ratio <= 1.15;
        memory_met = memory_met && kib <= 3 * 1024;
    }
    std::printf(
        "aims: every start within 1.15 x the floor (%s), every program at most 3 MiB resident "
        "at its first prompt (%s)\n",
        start_met ? "met" : "missed", memory_met ? "met" : "missed");
    return 0;
}

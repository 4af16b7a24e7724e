// A boxed menu of ours beside the menus of whiptail and dialog (when they are
// installed), each in a pseudo-terminal of 80x25: the bytes of the first
// screen, the bytes of one pointer move, and the time to the first screen.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/pty.h"

namespace {

struct figures {
    std::string name;
    bool present = false;
    double first_screen_bytes = 0;
    double move_bytes = 0;
    double start_ms = 0;
};

bool executable(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IXUSR) != 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<std::string> peer_menu(const std::string& program) {
    return {program,
            "--menu",
            "Please select function you require",
            "16",
            "50",
            "6",
            "1",
            "Directory of disk",
            "2",
            "Copy a file",
            "3",
            "Delete a file",
            "4",
            "Rename a file",
            "5",
            "Run a program",
            "6",
            "Return to the Main Menu"};
}

// down_key: what the terminal sends for Down. The peers switch the keypad to
// application mode, so they get ESC O B; ours takes either form.
figures measure(const std::string& name, const std::vector<std::string>& argv,
                const std::string& down_key) {
    figures f;
    f.name = name;
    if (!executable(argv[0])) return f;
    f.present = true;
    constexpr int runs = 20;
    constexpr int quiet_ms = 150;
    std::vector<double> starts;
    std::vector<double> first_bytes;
    std::vector<double> moves;
    for (int run = 0; run < runs; ++run) {
        pty_run program(argv);
        std::chrono::steady_clock::time_point last;
        const std::string first = program.read_until_quiet(quiet_ms, last);
        starts.push_back(std::chrono::duration<double, std::milli>(last - program.started).count());
        first_bytes.push_back(static_cast<double>(first.size()));
        if (run < 3) {
            for (int move = 0; move < 4; ++move) {
                program.send(down_key);
                moves.push_back(
                    static_cast<double>(program.read_until_quiet(quiet_ms, last).size()));
            }
        }
        kill(program.pid, SIGTERM);
        program.finish();
    }
    f.first_screen_bytes = median(first_bytes);
    f.move_bytes = median(moves);
    f.start_ms = median(starts);
    return f;
}

}  // namespace

int main() {
    const std::string ours = executable("bin/diskmgr") ? "bin/diskmgr" : "bench/menu_probe";
    const figures results[] = {
        measure("ours (" + ours + ")", {ours}, "\x1b[B"),
        measure("whiptail --menu", peer_menu("/usr/bin/whiptail"), "\x1bOB"),
        measure("dialog --menu", peer_menu("/usr/bin/dialog"), "\x1bOB"),
    };
    const figures& mine = results[0];
    std::printf("%-28s %14s %14s %16s\n", "boxed menu, 80x25 pty", "first screen B",
                "pointer move B", "start, ms (med.)");
    for (const figures& f : results) {
        if (!f.present) {
            std::printf("%-28s %14s\n", f.name.c_str(), "not installed");
            continue;
        }
        std::printf("%-28s %14.0f %14.0f %16.2f\n", f.name.c_str(), f.first_screen_bytes,
                    f.move_bytes, f.start_ms);
    }
    for (const figures& f : results) {
        if (&f == &mine || !f.present) continue;
        std::printf("ratio ours / %-15s %14.2f %14.2f %16.2f\n", f.name.c_str(),
                    mine.first_screen_bytes / f.first_screen_bytes, mine.move_bytes / f.move_bytes,
                    mine.start_ms / f.start_ms);
    }
    bool ok = mine.move_bytes <= 64;
    if (results[1].present) ok = ok && mine.start_ms <= results[1].start_ms / 2;
    std::printf("%s\n", ok ? "targets met" : "TARGETS MISSED");
    return ok ? 0 : 1;
}

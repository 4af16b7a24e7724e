// Our boxed menu (the disk manager's) beside the menus of whiptail and dialog,
// each in a pseudo-terminal of 80x25: the bytes of the first screen, the
// bytes of one pointer move, and the time to the first screen. Every figure
// of ours is given as a ratio to the same figure of a peer, or of the
// toolkit's menu probe, measured in the same run; a peer that is not
// installed is named as such. It prints its table and ends with status 0
// whatever the figures are, and fails when the programs of ours are not
// there to measure.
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

void print_ratio(const char* what, double ours, double theirs) {
    std::printf("  %-30s %12.1f %12.1f %10.2f\n", what, ours, theirs,
                theirs > 0 ? ours / theirs : 0.0);
}

}  // namespace

int main() {
    const figures mine = measure("ours (bin/diskmgr)", {"bin/diskmgr"}, "\x1b[B");
    const figures probe = measure("bench/menu_probe", {"bench/menu_probe"}, "\x1b[B");
    const figures peers[] = {
        measure("whiptail --menu", peer_menu("/usr/bin/whiptail"), "\x1bOB"),
        measure("dialog --menu", peer_menu("/usr/bin/dialog"), "\x1bOB"),
    };
    if (!mine.present || !probe.present) {
        std::printf(
            "boxed menu: bin/diskmgr or bench/menu_probe is not built here; run from the "
            "build directory\n");
        return 1;
    }
    std::printf("boxed menu, 80x25 pty, medians    %12s %12s %10s\n", "ours", "theirs",
                "ours/theirs");
    // The start, set against the toolkit alone: what the disk manager adds.
    std::printf("beside %s\n", probe.name.c_str());
    print_ratio("start to first screen, ms", mine.start_ms, probe.start_ms);
    for (const figures& peer : peers) {
        if (!peer.present) {
            std::printf("beside %-26s %12s\n", peer.name.c_str(), "not installed");
            continue;
        }
        std::printf("beside %s\n", peer.name.c_str());
        print_ratio("first screen, bytes", mine.first_screen_bytes, peer.first_screen_bytes);
        print_ratio("pointer move, bytes", mine.move_bytes, peer.move_bytes);
        print_ratio("start to first screen, ms", mine.start_ms, peer.start_ms);
    }
    return 0;
}

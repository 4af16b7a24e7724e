// Our boxed menu (the disk manager's) beside the menus of whiptail and dialog,
// each in a pseudo-terminal of 80x25: the bytes of the first screen, the
// bytes of one pointer move, and the time to the first screen. They are
// started in turn, round after round, each round with the next first. Every figure
// of ours is given as a ratio to the same figure of a peer, or of the
// toolkit's menu probe, measured in the same run; a peer that is not
// installed is named as such. It prints its table and ends with status 0
// whatever the figures are, and fails when the programs of ours are not
// there to measure.
#include <cstdio>
#include <string>
#include <utility>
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

// One start of a menu: the time to its first screen, the bytes of that
// screen and, when moves is set, of four pointer moves. down_key: what the
// terminal sends for Down. The peers switch the keypad to application mode,
// so they get ESC O B; ours takes either form.
void measure_once(figures& f, const std::vector<std::string>& argv, const std::string& down_key,
                  bool moves, std::vector<double>& starts, std::vector<double>& first_bytes,
                  std::vector<double>& move_bytes) {
    constexpr int quiet_ms = 150;
    pty_run program(argv);
    std::chrono::steady_clock::time_point last;
    const std::string first = program.read_until_quiet(quiet_ms, last);
    starts.push_back(std::chrono::duration<double, std::milli>(last - program.started).count());
    first_bytes.push_back(static_cast<double>(first.size()));
    if (moves) {
        for (int move = 0; move < 4; ++move) {
            program.send(down_key);
            move_bytes.push_back(
                static_cast<double>(program.read_until_quiet(quiet_ms, last).size()));
        }
    }
    kill(program.pid, SIGTERM);
    program.finish();
    f.present = true;
}

struct contender {
    // Made in place, one by one: g++ 12 at -O2 and above takes the copies
    // out of a braced list of these for reads of uninitialized strings.
    contender(std::string name, std::vector<std::string> command, std::string down)
        : argv(std::move(command)), down_key(std::move(down)) {
        f.name = std::move(name);
    }
    figures f;
    std::vector<std::string> argv;
    std::string down_key;
    std::vector<double> starts;
    std::vector<double> first_bytes;
    std::vector<double> moves;
};

// Every contender that is installed is started in turn, round after round,
// so that a machine that speeds up or slows down moves them all alike.
void measure_all(std::vector<contender>& all) {
    constexpr int rounds = 20;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            contender& c = all[(static_cast<std::size_t>(round) + i) % all.size()];
            if (!executable(c.argv[0])) continue;
            measure_once(c.f, c.argv, c.down_key, round < 3, c.starts, c.first_bytes, c.moves);
        }
    }
    for (contender& c : all) {
        c.f.first_screen_bytes = median(c.first_bytes);
        c.f.move_bytes = median(c.moves);
        c.f.start_ms = median(c.starts);
    }
}

void print_ratio(const char* what, double ours, double theirs) {
    std::printf("  %-30s %12.1f %12.1f %10.2f\n", what, ours, theirs,
                theirs > 0 ? ours / theirs : 0.0);
}

}  // namespace

int main() {
    std::vector<contender> all;
    all.reserve(4);
    all.emplace_back("ours (bin/diskmgr)", std::vector<std::string>{"bin/diskmgr"}, "\x1b[B");
    all.emplace_back("bench/menu_probe", std::vector<std::string>{"bench/menu_probe"}, "\x1b[B");
    all.emplace_back("whiptail --menu", peer_menu("/usr/bin/whiptail"), "\x1bOB");
    all.emplace_back("dialog --menu", peer_menu("/usr/bin/dialog"), "\x1bOB");
    measure_all(all);
    const figures& mine = all[0].f;
    const figures& probe = all[1].f;
    const figures peers[] = {all[2].f, all[3].f};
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

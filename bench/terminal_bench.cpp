// What the terminal layer costs, each figure set against a peer or a floor
// measured in the same run, in pseudo-terminals of 80x25:
//   a typed ASCII character: the editor's prompt beside readline's (bash)
//     and the input boxes of whiptail and dialog;
//   the first screens of the disk manager and of the main menu beside the
//     UTF-8 bytes of their glyphs;
//   their pointer moves beside the UTF-8 bytes of the cells they change;
//   the editor's CPU time and time to its first frame beside the toolkit's
//     own menu probe;
//   heap allocations of the renderer while keys are drawn (none).
// It prints its table and ends with status 0 whatever the figures are; it
// fails, with no table, when the programs it measures are not there or show
// nothing, since no figure would then mean anything.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bench/pty.h"
#include "tests/toolkit/terminal_model.h"
#include "toolkit/grid.h"
#include "toolkit/renderer.h"

namespace {

long allocations = 0;

}  // namespace

// Counts every allocation made through new while the renderer draws.
void* operator new(std::size_t size) {
    ++allocations;
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

using mq::test::terminal_model;

constexpr int quiet_ms = 60;

// UTF-8 bytes of the cells of a model that are not blank.
std::size_t glyph_bytes(const terminal_model& model) {
    std::size_t bytes = 0;
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const char32_t ch = model.at(column, row).ch;
            if (ch == U' ') continue;
            bytes += ch < 0x80 ? 1 : ch < 0x800 ? 2 : 3;
        }
    }
    return bytes;
}

// UTF-8 bytes of the cells that differ between two models: the least a
// terminal can be sent to make the change.
std::size_t changed_bytes(const terminal_model& before, const terminal_model& after) {
    std::size_t bytes = 0;
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const auto& a = before.at(column, row);
            const auto& b = after.at(column, row);
            if (a.ch == b.ch && a.fg == b.fg && a.bg == b.bg) continue;
            bytes += b.ch < 0x80 ? 1 : b.ch < 0x800 ? 2 : 3;
        }
    }
    return bytes;
}

struct typing {
    bool present = false;
    double median_bytes = 0;
    double max_bytes = 0;
};

// Starts argv, waits for its first screen, types ten letters and measures
// the bytes each one costs.
typing measure_typing(const std::vector<std::string>& argv, const std::string& ready) {
    typing t;
    if (!executable(argv[0])) return t;
    t.present = true;
    pty_run program(argv);
    program.read_until(ready);
    program.read_frame(quiet_ms);
    std::vector<double> bytes;
    for (const char letter : std::string("abcdefghij")) {
        program.send(std::string(1, letter));
        bytes.push_back(static_cast<double>(program.read_frame(quiet_ms).size()));
    }
    t.median_bytes = median(bytes);
    t.max_bytes = *std::max_element(bytes.begin(), bytes.end());
    kill(program.pid, SIGKILL);
    program.finish();
    return t;
}

std::vector<std::string> peer_input_box(const std::string& program) {
    return {program, "--inputbox", "Please enter the name of the program to run", "8", "60"};
}

// Renders frames of typed keys and pointer moves in this process; returns
// the allocations made while doing so.
long renderer_allocations() {
    static mq::renderer r;
    static mq::screen_grid grid;
    r.resize(80, 25);
    r.render(grid);
    r.clear();
    const long before = allocations;
    for (int key = 0; key < 1000; ++key) {
        if (key % 80 == 0) mq::grid_move(grid, 1, 5 + key / 80 % 15);
        mq::grid_put(grid, static_cast<unsigned char>('a' + key % 26));
        grid.cells[5 + key % 5][20] = mq::cell{0xCC, 14, 0};
        r.render(grid);
        r.clear();
    }
    return allocations - before;
}

struct menu_figures {
    double first_screen = 0;  // bytes until the first screen is settled
    double glyphs = 0;        // UTF-8 bytes of its visible glyphs
    double worst_move = 0;    // the costliest pointer move
    double changed = 0;       // UTF-8 bytes of the cells a move changes (median)
};

// Starts a boxed menu, takes its first screen, then moves the pointer down
// through every entry and round, and up again.
menu_figures measure_menu(const std::string& path) {
    menu_figures m;
    pty_run menu(path);
    const std::string first = menu.read_until("Please select function you require");
    const std::string settled = first + menu.read_frame(quiet_ms);
    terminal_model screen(80, 25);
    screen.feed(settled);
    m.first_screen = static_cast<double>(settled.size());
    m.glyphs = static_cast<double>(glyph_bytes(screen));
    std::vector<double> changed;
    for (int i = 0; i < 14; ++i) {
        terminal_model before = screen;
        menu.send(i < 10 ? "\x1b[B" : "\x1b[A");
        const std::string frame = menu.read_frame(quiet_ms);
        screen.feed(frame);
        m.worst_move = std::max(m.worst_move, static_cast<double>(frame.size()));
        changed.push_back(static_cast<double>(changed_bytes(before, screen)));
    }
    m.changed = median(changed);
    kill(menu.pid, SIGTERM);
    menu.finish();
    return m;
}

void print_row(const char* what, double ours, const char* floor_name, double floor) {
    std::printf("  %-40s %9.1f  %-22s %9.1f  %7.2f\n", what, ours, floor_name, floor,
                floor > 0 ? ours / floor : 0.0);
}

// Our typed character beside a peer's, or the peer named as not installed.
void print_peer(const char* name, const typing& ours, const typing& peer) {
    if (!peer.present) {
        std::printf("  beside %-33s %9s\n", name, "not installed");
        return;
    }
    print_row((std::string("beside ") + name).c_str(), ours.median_bytes, name, peer.median_bytes);
}

}  // namespace

int main() {
    const std::string bin = "bin/";
    for (const std::string& program :
         {bin + "editor", bin + "diskmgr", bin + "mq", std::string("bench/menu_probe")}) {
        if (!executable(program)) {
            std::printf("terminal layer: %s is not built here; run from the build directory\n",
                        program.c_str());
            return 1;
        }
    }
    const floor_figures floor = measure_floor();

    // The editor: time and CPU to the end, against the floor program.
    std::vector<double> start_ms;
    std::vector<double> cpu_us;
    for (int run = 0; run < 20; ++run) {
        pty_run editor(bin + "editor");
        editor.read_until("CMND>");
        start_ms.push_back(std::chrono::duration<double, std::milli>(
                               std::chrono::steady_clock::now() - editor.started)
                               .count());
        editor.read_frame(quiet_ms);
        editor.send("finish\r");
        cpu_us.push_back(static_cast<double>(editor.finish()));
    }

    // A typed character: ours beside readline's and the peers' input boxes.
    const typing ours = measure_typing({bin + "editor"}, "CMND>");
    const typing readline_prompt = measure_typing(
        {"/usr/bin/env", "PS1=$ ", "/bin/bash", "--norc", "--noprofile", "-i"}, "$ ");
    const typing whiptail = measure_typing(peer_input_box("/usr/bin/whiptail"), "program");
    const typing dialog = measure_typing(peer_input_box("/usr/bin/dialog"), "program");

    // The two boxed menus: their first screens and their pointer moves.
    const menu_figures disk_menu = measure_menu(bin + "diskmgr");
    const menu_figures main_menu = measure_menu(bin + "mq");
    const double worst_move = std::max(disk_menu.worst_move, main_menu.worst_move);

    const long allocated = renderer_allocations();
    if (ours.median_bytes == 0 || disk_menu.glyphs == 0 || main_menu.glyphs == 0) {
        std::printf(
            "terminal layer: the editor echoed nothing or a menu showed no screen; no figure "
            "is valid\n");
        return 1;
    }

    std::printf("terminal layer, 80x25 pty %26s  %-22s %9s  %7s\n", "ours", "against", "theirs",
                "ratio");
    std::printf("a typed ASCII character, bytes (median of 10)\n");
    print_row("at the editor's prompt", ours.median_bytes, "its glyph", 1);
    print_row("the costliest of the ten", ours.max_bytes, "its glyph", 1);
    print_peer("readline (bash)", ours, readline_prompt);
    print_peer("whiptail --inputbox", ours, whiptail);
    print_peer("dialog --inputbox", ours, dialog);
    std::printf("the first screens of the boxed menus, bytes\n");
    print_row("the disk manager's", disk_menu.first_screen, "UTF-8 of its glyphs",
              disk_menu.glyphs);
    print_row("the main menu's", main_menu.first_screen, "UTF-8 of its glyphs", main_menu.glyphs);
    std::printf("a menu pointer move, bytes (the costliest of 14 down and up, both menus)\n");
    print_row("the disk manager's", disk_menu.worst_move, "UTF-8 of changed cells",
              disk_menu.changed);
    print_row("the main menu's", main_menu.worst_move, "UTF-8 of changed cells", main_menu.changed);
    std::printf("the editor against the toolkit's menu probe (medians of 20)\n");
    print_row("start to first frame, ms", median(start_ms), "bench/menu_probe", floor.start_ms);
    print_row("CPU, start to FINISH, us", median(cpu_us), "bench/menu_probe", floor.cpu_us);
    std::printf("renderer heap allocations in 1,000 key frames: %ld\n", allocated);
    const auto within = [](const menu_figures& m) { return m.first_screen <= 1.15 * m.glyphs; };
    std::printf(
        "aims: a typed character 1 byte (%s), each menu's first screen at most 1.15 x its "
        "glyphs (disk manager %s, main menu %s), a pointer move at most 40 bytes (%s), no "
        "allocation (%s)\n",
        ours.max_bytes <= 1 ? "met" : "missed", within(disk_menu) ? "met" : "missed",
        within(main_menu) ? "met" : "missed", worst_move <= 40 ? "met" : "missed",
        allocated == 0 ? "met" : "missed");
    return 0;
}

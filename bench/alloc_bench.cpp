// Heap allocations after start-up, from the first wait for a key on, while
// a program is driven by 10 keys and by 1,000 keys: every program of the
// suite, the two boxed menus (the disk manager with its commands, and the
// main menu) among them, and at the prompts of the editor and the runner
// the editing keys, Up and Down through the lines typed before, and Tab
// reading the folder for names. Each run is made in a fresh child process,
// so that nothing the C library set up in one run is found ready in the
// other. The two counts of a program must be equal: nothing is allocated as
// the keys go on. The counts do not depend on the machine or its load, so
// this is also a test (heap_after_start_up).
#include <malloc.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "creator/creator.h"
#include "diskmgr/diskmgr.h"
#include "editor/editor.h"
#include "helpview/helpview.h"
#include "mq/main_menu.h"
#include "runner/runner.h"
#include "toolkit/script.h"

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);

namespace {
bool counting = false;
long allocations = 0;
}  // namespace

extern "C" void* malloc(std::size_t size) {
    if (counting) ++allocations;
    return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) {
    if (counting) ++allocations;
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, std::size_t size) {
    if (counting) ++allocations;
    return __libc_realloc(block, size);
}

namespace {

const std::string down = "\x1b[B";
const std::string up = "\x1b[A";
const std::string left = "\x1b[D";
const std::string home = "\x1b[H";
const std::string del = "\x1b[3~";
const std::string tab = "\t";
const std::string ctrl_a = "\x01";
const std::string ctrl_e = "\x05";
const std::string ctrl_k = "\x0b";
const std::string ctrl_u = "\x15";
const std::string ctrl_w = "\x17";

// A script of exactly count keys: the start, the cycle repeated while it
// fits before the ending, then filler, then the ending. An arrow is one key.
struct key_plan {
    std::string start;
    int start_keys;
    std::string cycle;
    int cycle_keys;
    std::string filler;  // two keys that change nothing
    std::string ending;
    int ending_keys;
};

std::string keys_for(const key_plan& plan, int count) {
    std::string keys = plan.start;
    int used = plan.start_keys + plan.ending_keys;
    while (used + plan.cycle_keys <= count) {
        keys += plan.cycle;
        used += plan.cycle_keys;
    }
    while (used + 2 <= count) {
        keys += plan.filler;
        used += 2;
    }
    return keys + plan.ending;
}

// The editor: an unknown command and its key, that command recalled and put
// away again (Up, Down), the three help pages, then programming mode and the
// help pages from there; a program of two lines entered and saved, at its
// name prompt a Tab that completes P and then, once x has been saved too, a
// second Tab that lists both, the line cleared and x typed; typing and
// rubbing out; a Backspace on the empty line, then FINISH.
const key_plan editor_plan = {"",
                              0,
                              "x\r " + up + down +
                                  "help\r   prog\rhelp\r   prog\rstart\rCLS\rEND\rsave\r" + tab +
                                  tab + ctrl_u + "x\r",
                              3 + 2 + 26 + 19 + 5,
                              "a\x7f",
                              "\x7f"
                              "finish\r",
                              8};

// The runner on a program of questions, each with an IF: the name typed,
// Tab pressed twice on it and the cursor moved about it; then one answer
// after another, the first of every five edited with each editing key, and
// the answer before recalled and put away again (Up, Down) before it is
// typed.
const key_plan runner_plan = {"P" + tab + tab + left + home + ctrl_e + "\r",
                              7,
                              "ab" + left + del + ctrl_a + ctrl_k + "cd" + ctrl_w + "e" + home +
                                  ctrl_e + ctrl_u + up + down + "y\r" + "y\ry\ry\ry\r",
                              17 + 8,
                              "n\r",
                              "",
                              0};

// The creator: a form answered No, again and again; then one answered Yes.
const key_plan creator_plan = {"", 0, "n\rt\r" + down + "\r", 6, "a\x7f", "\x7fn\rt\r\r", 6};

// The help viewer: four topics, each with its key; the last entry.
const key_plan help_plan = {
    "",        0, "\r " + down + "\r " + down + down + "\r " + down + down + down + "\r ", 14, "xy",
    up + "\r", 2};

// The disk manager in a folder of its own: a listing and its key, a copy, a
// rename and a delete; the pointer taken away and put back; the last entry.
const key_plan disk_plan = {"",
                            0,
                            "\r\r " + down + "\ra.txt\rb.txt\r" + down + down + down +
                                "\rb.txt\rc.txt\r" + down + down + "\rc.txt\r",
                            3 + 14 + 16 + 9,
                            "xy",
                            up + "\r",
                            2};

// The main menu: each program started (by a launcher that starts nothing)
// and the menu back; the last entry.
const key_plan menu_plan = {"", 0, "\r" + down + "\r" + down + down + "\r", 6, "xy", up + "\r", 2};

// Counts from the program's first wait for input: what comes before is start-up.
class counting_console final : public mq::script_console {
  public:
    void program_waits(const mq::screen_grid&) override { counting = true; }
};

class idle_launcher final : public mq::main_menu::launcher {
  public:
    bool run(mq::main_menu::program, mq::main_menu::place) override { return true; }
};

void run_main_menu() {
    idle_launcher starter;
    mq::main_menu::run_main_menu(starter);
}

// The files the programs find in their folder: a file to copy, a program
// of 600 questions and a help file.
void write_files() {
    std::ofstream("a.txt") << "A";
    std::ofstream program("P.MQP", std::ios::binary);
    for (int i = 0; i < 600; ++i)
        program << "ASK\r\nQuestion?\r\nIF\r\nY\r\nNo\r\nYes\r\n";
    program << "CONCLUSIONS\r\n";
    std::ofstream help("mq.hlp", std::ios::binary);
    for (int i = 1; i <= 100; ++i)
        help << "Help line " << i << "\r\n";
}

// The allocations of one run, counted in a child process; -1 when it failed.
long allocations_for(void (*program)(), const key_plan& plan, int key_count) {
    int report[2];
    if (pipe(report) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        char pattern[] = "/tmp/alloc-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) _exit(1);
        write_files();
        long counted = -1;
        {
            counting_console con;
            con.type(keys_for(plan, key_count));
            allocations = 0;
            program();
            counting = false;
            counted = allocations;
        }
        std::filesystem::current_path("/");
        std::filesystem::remove_all(pattern);
        const bool sent = write(report[1], &counted, sizeof counted) == sizeof counted;
        _exit(sent ? 0 : 1);
    }
    close(report[1]);
    long counted = -1;
    if (child < 0 || read(report[0], &counted, sizeof counted) != sizeof counted) counted = -1;
    close(report[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    return counted;
}

}  // namespace

int main() {
    const struct {
        const char* name;
        void (*run)();
        const key_plan& plan;
    } programs[] = {
        {"editor", mq::editor::run_editor, editor_plan},
        {"runner", mq::runner::run_runner, runner_plan},
        {"creator", mq::creator::run_creator, creator_plan},
        {"helpview", mq::helpview::run_helpview, help_plan},
        {"diskmgr", mq::diskmgr::run_diskmgr, disk_plan},
        {"mq", run_main_menu, menu_plan},
    };
    // The run of 10 keys is each program's floor: the run of 1,000 keys is
    // set against it, and the figure is the difference. Zero means nothing
    // is allocated as the keys go on.
    std::printf("%-32s %10s %12s %10s\n", "heap allocations after start-up", "10 keys",
                "1,000 keys", "extra");
    bool ok = true;
    for (const auto& program : programs) {
        const long few = allocations_for(program.run, program.plan, 10);
        const long many = allocations_for(program.run, program.plan, 1000);
        if (few < 0 || many < 0) {
            std::printf("%-32s %10s %12s %10s\n", program.name, "-", "-", "FAILED");
            ok = false;
            continue;
        }
        std::printf("%-32s %10ld %12ld %10ld\n", program.name, few, many, many - few);
        if (few != many) ok = false;
    }
    std::printf("%s\n", ok ? "no allocation while running" : "ALLOCATES WHILE RUNNING");
    return ok ? 0 : 1;
}

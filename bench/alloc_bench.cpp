// Heap allocations after start-up, from the first wait for a key on, while
// a program is driven by 10 keys and by 1,000 keys: the editor, and the two
// boxed menus (the disk manager with its commands, and the main menu). Each
// run is made in a fresh child process, so that nothing the C library set up
// in one run is found ready in the other. The two counts of a program must
// be equal: nothing is allocated as the keys go on.
#include <malloc.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "diskmgr/diskmgr.h"
#include "editor/editor.h"
#include "mq/main_menu.h"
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

// A script of exactly count keys: the cycle repeated while it fits before
// the ending, then filler, then the ending. An arrow is one key.
struct key_plan {
    std::string cycle;
    int cycle_keys;
    std::string filler;  // two keys that change nothing
    std::string ending;
    int ending_keys;
};

std::string keys_for(const key_plan& plan, int count) {
    std::string keys;
    int used = plan.ending_keys;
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

// The editor: an unknown command and its key, the three help pages, then
// programming mode and the help pages from there; typing and rubbing out;
// a Backspace on the empty line, then FINISH.
const key_plan editor_plan = {"x\r help\r   prog\rhelp\r   ", 24, "a\x7f",
                              "\x7f"
                              "finish\r",
                              8};

// The disk manager in a folder of its own: a listing and its key, a copy, a
// rename and a delete; the pointer taken away and put back; the last entry.
const key_plan disk_plan = {"\r\r " + down + "\ra.txt\rb.txt\r" + down + down + down +
                                "\rb.txt\rc.txt\r" + down + down + "\rc.txt\r",
                            3 + 14 + 16 + 9, "xy", up + "\r", 2};

// The main menu: each program started (by a launcher that starts nothing)
// and the menu back; the last entry.
const key_plan menu_plan = {"\r" + down + "\r" + down + down + "\r", 6, "xy", up + "\r", 2};

// Counts from the program's first wait for input: what comes before is start-up.
class counting_console final : public mq::script_console {
  public:
    void program_waits(const mq::screen_grid&) override { counting = true; }
};

class idle_launcher final : public mq::main_menu::launcher {
  public:
    bool run(mq::main_menu::program, mq::main_menu::place) override { return true; }
};

void run_editor() {
    mq::editor::run_editor();
}
void run_disk_manager() {
    mq::diskmgr::run_diskmgr();
}
void run_main_menu() {
    idle_launcher starter;
    mq::main_menu::run_main_menu(starter);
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
        std::ofstream("a.txt") << "A";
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
        {"editor", run_editor, editor_plan},
        {"diskmgr", run_disk_manager, disk_plan},
        {"mq", run_main_menu, menu_plan},
    };
    bool ok = true;
    for (const auto& program : programs) {
        const long few = allocations_for(program.run, program.plan, 10);
        const long many = allocations_for(program.run, program.plan, 1000);
        std::printf("%-44s %10ld\n",
                    (std::string(program.name) + " heap allocations, 10 keys").c_str(), few);
        std::printf("%-44s %10ld\n",
                    (std::string(program.name) + " heap allocations, 1,000 keys").c_str(), many);
        if (few < 0 || few != many) ok = false;
    }
    std::printf("%s\n", ok ? "no allocation while running" : "ALLOCATES WHILE RUNNING");
    return ok ? 0 : 1;
}

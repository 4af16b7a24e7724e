// Heap allocations while a program runs: the editor driven by 10 keys and by
// 1,000 keys must allocate the same (nothing after start-up).
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/editor.h"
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

// Keys for the editor: an unknown command and its key, the help pages, and
// programming mode, repeated; then FINISH.
std::string keys_for(int count) {
    const std::string cycle = "x\r \rhelp\r   prog\rhelp\r   ";
    std::string keys;
    while (static_cast<int>(keys.size()) + static_cast<int>(cycle.size()) <= count - 7)
        keys += cycle;
    while (static_cast<int>(keys.size()) < count - 7)
        keys += "a\x7f";
    keys.resize(static_cast<std::size_t>(count - 7));
    return keys + "\rfinish\r";
}

long allocations_for(int key_count) {
    mq::script_console con;
    con.record(false);
    con.type(keys_for(key_count));
    allocations = 0;
    counting = true;
    mq::editor::run_editor();
    counting = false;
    return allocations;
}

}  // namespace

int main() {
    const long few = allocations_for(10);
    const long many = allocations_for(1000);
    std::printf("%-44s %10ld\n", "editor heap allocations, 10 keys", few);
    std::printf("%-44s %10ld\n", "editor heap allocations, 1,000 keys", many);
    const bool ok = few == many && many == 0;
    std::printf("%s\n", ok ? "no allocation while running" : "ALLOCATES WHILE RUNNING");
    return ok ? 0 : 1;
}

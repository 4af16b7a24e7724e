// DEL against a racer that puts something else under a file's name just
// before DEL changes that name: this program's renames and unlinks are its
// own, and the first of them that names the file swaps the racer's entry in
// first. Whatever DEL removes must be the file it matched, never the FIFO,
// device or link to a directory put in its place.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "commands_fixture.h"

namespace {

// The name to swap, and the entry (a path in the working directory) that
// takes it; both empty once the swap is made.
std::string race_name;
std::string race_entry;

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using renameat_fn = int (*)(int, const char*, int, const char*);

void swap_before(int directory, const char* name) {
    if (race_name.empty() || name == nullptr) return;
    const char* last = std::strrchr(name, '/');
    if (race_name != (last == nullptr ? name : last + 1)) return;
    const std::string entry = race_entry;
    race_name.clear();
    race_entry.clear();
    real<renameat_fn>("renameat")(AT_FDCWD, entry.c_str(), directory, name);
}

}  // namespace

extern "C" {

int unlinkat(int directory, const char* name, int flags) {
    swap_before(directory, name);
    return real<int (*)(int, const char*, int)>("unlinkat")(directory, name, flags);
}

int unlink(const char* name) {
    swap_before(AT_FDCWD, name);
    return real<int (*)(const char*)>("unlink")(name);
}

int renameat(int from_directory, const char* from, int to_directory, const char* to) {
    swap_before(from_directory, from);
    return real<renameat_fn>("renameat")(from_directory, from, to_directory, to);
}

int renameat2(int from_directory, const char* from, int to_directory, const char* to,
              unsigned flags) {
    swap_before(from_directory, from);
    return real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(
        from_directory, from, to_directory, to, flags);
}

int rename(const char* from, const char* to) {
    swap_before(AT_FDCWD, from);
    return real<int (*)(const char*, const char*)>("rename")(from, to);
}
}

namespace mq::diskmgr {
namespace {

TEST_F(Commands, DeleteRemovesOnlyTheFileItMatched) {
    struct race_case {
        const char* swapped_in;
        std::string tree_after;  // with "x" holding what was swapped in
        // Makes the entry "in" that the racer swaps in; false where this
        // user may not make one.
        bool (*make)();
    };
    const race_case cases[] = {
        {"a FIFO", "sub/\nsub/c.txt=CCC\nx (special)\n", [] { return mkfifo("in", 0666) == 0; }},
        {"a link to a directory", "sub/\nsub/c.txt=CCC\nx->sub\n",
         [] { return symlink("sub", "in") == 0; }},
        {"a device", "sub/\nsub/c.txt=CCC\nx (special)\n",
         [] { return mknod("in", S_IFCHR | 0666, makedev(1, 3)) == 0; }},
        {"another file", "sub/\nsub/c.txt=CCC\nx=new\n", [] {
             write_file("in", "new");
             return true;
         }},
    };
    for (const race_case& c : cases) {
        SCOPED_TRACE(c.swapped_in);
        reset({{"x", "old"}});
        fs::remove("a.txt");
        fs::remove("b.txt");
        if (!c.make()) {
            std::printf("skipped %s: %s\n", c.swapped_in, std::strerror(errno));
            continue;
        }
        race_name = "x";
        race_entry = "in";
        const command_result result = run_typed(del_cmd("x"));
        EXPECT_TRUE(race_name.empty()) << "DEL never changed the name";
        race_name.clear();
        EXPECT_TRUE(result.succeeded);
        EXPECT_EQ(result.screen, "");
        EXPECT_EQ(tree(), c.tree_after);
    }
}

}  // namespace
}  // namespace mq::diskmgr

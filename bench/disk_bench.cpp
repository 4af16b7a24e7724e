// The disk manager's COPY and DIR against the tools users know, measured in
// one run on the same disk: COPY of a 1 GiB file against `cp SRC DST && sync
// DST` (a copy that is on the disk when it ends, as COPY's is) and against
// plain cp; DIR of a folder of 100,000 files, paging and summary included,
// against `ls -l` of the same folder. Each time is the best of three, with
// the disk flushed before each run so that no run pays for another's writes.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "diskmgr/interpreter.h"
#include "toolkit/script.h"

namespace {

namespace fs = std::filesystem;
using mq::diskmgr::command_verb;
using mq::diskmgr::disk_command;
using mq::diskmgr::output_kind;

constexpr long long copy_bytes = 1LL << 30;
constexpr int listed_files = 100000;

// The best of three runs of each of works, in seconds, the runs taken in
// turns so that none is favoured by what ran before it; prepare comes first
// each time.
std::vector<double> best_of_three(const std::function<void()>& prepare,
                                  const std::vector<std::function<bool()>>& works, bool& ok) {
    std::vector<double> best(works.size(), 1e9);
    for (int run = 0; run < 3; ++run) {
        for (std::size_t i = 0; i < works.size(); ++i) {
            prepare();
            ::sync();
            const auto start = std::chrono::steady_clock::now();
            if (!works[i]()) ok = false;
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            best[i] = std::min(best[i], took.count());
        }
    }
    return best;
}

bool shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// A file of size bytes that are not all alike, so that no file system can
// store it as holes.
bool write_source(const char* name, long long size) {
    const int fd = ::open(name, O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0) return false;
    std::vector<char> block(1 << 20);
    unsigned state = 12345;
    for (char& c : block) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    bool ok = true;
    for (long long done = 0; done < size && ok; done += static_cast<long long>(block.size())) {
        block[0] = static_cast<char>(done >> 20);  // each block differs from the last
        ok = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
    }
    ok = ::fsync(fd) == 0 && ok;
    return ::close(fd) == 0 && ok;
}

bool run_disk_command(command_verb verb, const char* first, const char* second, bool paging,
                      output_kind output, const std::string& keys) {
    mq::script_console console;
    console.record(false);
    console.type(keys);
    const disk_command command = {verb, first, second, paging, output};
    return mq::diskmgr::run_command(command);
}

void print_ratio(const char* what, double ours, double theirs, const char* target) {
    std::printf("%-52s %8.3f s %8.3f s %6.2f  (%s)\n", what, ours, theirs, ours / theirs, target);
}

}  // namespace

int main() {
    char pattern[] = "disk-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr || ::chdir(pattern) != 0) {
        std::printf("disk_bench: cannot make a working folder\n");
        return 0;
    }
    setenv("TZ", "UTC", 1);
    tzset();
    mq::diskmgr::prepare_interpreter();
    bool ok = true;

    if (!write_source("source.bin", copy_bytes)) {
        std::printf("disk_bench: cannot write the 1 GiB source\n");
        ok = false;
    }
    auto remove_copies = [] {
        for (const char* name : {"ours.bin", "cp_sync.bin", "cp.bin"})
            ::unlink(name);
    };
    const std::vector<double> copies =
        best_of_three(remove_copies,
                      {[] {
                           return run_disk_command(command_verb::copy, "source.bin", "ours.bin",
                                                   false, output_kind::discard, "");
                       },
                       [] { return shell("cp source.bin cp_sync.bin && sync cp_sync.bin"); },
                       [] { return shell("cp source.bin cp.bin"); }},
                      ok);
    remove_copies();
    ::unlink("source.bin");

    // The folder is made whatever became of the copies: each measurement
    // stands on its own.
    std::error_code error;
    fs::create_directory("many", error);
    bool made = !error;
    for (int i = 0; i < listed_files && made; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "many/file%06d.txt", i);
        const int fd = ::open(name, O_CREAT | O_WRONLY, 0644);
        made = fd >= 0 && ::close(fd) == 0;
    }
    if (!made) {
        std::printf("disk_bench: cannot make the 100,000 files to list\n");
        ok = false;
    }
    // A key for every pause of the listing, and some to spare.
    const std::string keys(listed_files / mq::diskmgr::page_lines + 16, ' ');
    const std::vector<double> listings =
        best_of_three([] {},
                      {[&keys] {
                           return run_disk_command(command_verb::dir, "many", "", true,
                                                   output_kind::screen, keys);
                       },
                       [] { return shell("ls -l many > /dev/null"); }},
                      ok);

    std::printf("%-52s %10s %10s %6s\n", "", "ours", "theirs", "ratio");
    print_ratio("COPY 1 GiB against cp SRC DST && sync DST", copies[0], copies[1],
                "target <= 1.10");
    print_ratio("COPY 1 GiB against plain cp", copies[0], copies[2], "cp leaves it in memory");
    print_ratio("DIR of 100,000 files, paged, against ls -l", listings[0], listings[1],
                "target < 1.00");
    if (!ok) std::printf("disk_bench: a run failed; its time means little\n");

    std::error_code ignored;
    fs::current_path("..", ignored);
    fs::remove_all(pattern, ignored);
    return 0;
}

// A whole consultation: arbitrary bytes as the program file and arbitrary
// keys and answers typed to the runner. The run ends, the cursor stays on the
// grid, and the counters stay within their tables.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runner/runner.h"
#include "toolkit/console.h"
#include "toolkit/script.h"

namespace {

char directory[] = "/tmp/consultation-fuzz-XXXXXX";
char program_path[sizeof directory + 8];

// The runner opens the typed name in the current directory: a directory of
// our own, made once and removed at the end. The fuzzer's own folders may be
// relative, so the run alone happens in it.
void make_own_directory() {
    static bool made = false;
    if (made) return;
    if (mkdtemp(directory) == nullptr) std::abort();
    std::snprintf(program_path, sizeof program_path, "%s/F.MQP", directory);
    std::atexit([] {
        unlink(program_path);
        rmdir(directory);
    });
    made = true;
}

}  // namespace

// The first byte chooses line mode; the next two give the length of the
// program file; the rest is typed after the program's name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    make_own_directory();
    const bool line_mode = (data[0] & 1) != 0;
    std::size_t file_size = data[1] | (static_cast<std::size_t>(data[2]) << 8);
    data += 3;
    size -= 3;
    if (file_size > size) file_size = size;

    std::FILE* file = std::fopen(program_path, "wb");
    if (file == nullptr) std::abort();
    if (file_size > 0 && std::fwrite(data, 1, file_size, file) != file_size) std::abort();
    std::fclose(file);

    mq::script_console con(line_mode);
    con.record(false);
    con.line("F");
    con.type(std::string(reinterpret_cast<const char*>(data + file_size), size - file_size));
    const int previous = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (previous < 0 || chdir(directory) != 0) std::abort();
    mq::runner::run_runner();
    if (fchdir(previous) != 0) std::abort();
    close(previous);

    const mq::screen_grid& grid = mq::console_grid();
    if (grid.cursor_column < 1 || grid.cursor_column > 80 || grid.cursor_row < 1 ||
        grid.cursor_row > 25) {
        std::abort();
    }
    const mq::runner::runner_state& state = mq::runner::state;
    if (state.next_conclusion > mq::quil::conclusion_slots) std::abort();
    if (state.next_line < 1 || state.next_line > mq::quil::program_slots + 1) std::abort();
    return 0;
}

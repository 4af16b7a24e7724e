// What the terminal backend costs: the bytes of the editor's first screen,
// the bytes of one menu pointer move, and the time to the first frame, all in
// a pseudo-terminal of 80x25.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/pty.h"
#include "editor/editor.h"
#include "toolkit/cp437.h"
#include "toolkit/script.h"

namespace {

const std::string frame_end = "\x1b[?25h";

// UTF-8 bytes of the visible glyphs of the editor's first screen.
std::size_t visible_glyph_bytes() {
    mq::script_console con;
    mq::editor::run_editor();
    const mq::screen_grid& first = con.waits().at(0);
    std::size_t bytes = 0;
    for (int row = 1; row <= mq::screen_rows; ++row) {
        for (int column = 1; column <= mq::screen_columns; ++column) {
            const unsigned char ch = first.at(column, row).ch;
            if (ch == ' ') continue;
            char utf8[4];
            bytes += mq::cp437_to_utf8(ch, utf8);
        }
    }
    return bytes;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    const std::string bin = "bin/";
    const std::string bench_bin = "bench/";
    std::vector<double> start_ms;
    std::vector<double> cpu_us;
    std::size_t first_screen_bytes = 0;
    for (int run = 0; run < 20; ++run) {
        pty_run editor(bin + "editor");
        const std::string first = editor.read_until(frame_end);
        const auto shown = std::chrono::steady_clock::now();
        start_ms.push_back(
            std::chrono::duration<double, std::milli>(shown - editor.started).count());
        first_screen_bytes = first.size();
        editor.send("finish\r");
        cpu_us.push_back(static_cast<double>(editor.finish()));
    }
    const std::size_t glyph_bytes = visible_glyph_bytes();

    pty_run menu(bench_bin + "menu_probe");
    menu.read_until(frame_end);
    std::size_t move_bytes_max = 0;
    std::size_t move_bytes_total = 0;
    const int moves = 40;
    for (int i = 0; i < moves; ++i) {
        menu.send("\x1b[B");
        const std::size_t bytes = menu.read_until(frame_end).size();
        move_bytes_max = std::max(move_bytes_max, bytes);
        move_bytes_total += bytes;
    }
    menu.send("\x1b[A\r");
    menu.finish();

    std::printf("%-44s %10s %10s\n", "terminal backend, 80x25 pty", "measured", "target");
    std::printf("%-44s %10zu %10zu\n", "editor first screen, bytes", first_screen_bytes,
                2 * glyph_bytes);
    std::printf("%-44s %10zu %10s\n", "  visible glyphs of that screen, UTF-8 bytes", glyph_bytes,
                "");
    std::printf("%-44s %10zu %10d\n", "menu pointer move, bytes (max)", move_bytes_max, 64);
    std::printf("%-44s %10.1f %10s\n", "menu pointer move, bytes (mean)",
                static_cast<double>(move_bytes_total) / moves, "");
    std::printf("%-44s %10.2f %10s\n", "editor start to first frame, ms (median)", median(start_ms),
                "");
    std::printf("%-44s %10.0f %10d\n", "editor CPU, start to FINISH, us (median)", median(cpu_us),
                1000);
    const bool ok =
        move_bytes_max <= 64 && first_screen_bytes <= 2 * glyph_bytes && median(cpu_us) < 1000;
    std::printf("%s\n", ok ? "targets met" : "TARGETS MISSED");
    return ok ? 0 : 1;
}

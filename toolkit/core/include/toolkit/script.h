// A console driven by a script instead of a terminal: the tests, fuzzers and
// benchmarks feed it bytes as a terminal would send them and read the grid.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/backend.h"

namespace mq {

// Bytes a terminal sends for the keys tests press most.
namespace keys {
inline constexpr std::string_view enter = "\r";
inline constexpr std::string_view escape = "\x1b";
inline constexpr std::string_view up = "\x1b[A";
inline constexpr std::string_view down = "\x1b[B";
inline constexpr std::string_view left = "\x1b[D";
inline constexpr std::string_view right = "\x1b[C";
}  // namespace keys

class script_console : public console_backend {
  public:
    // Attaches itself to the console with a fresh grid; detaches when destroyed.
    explicit script_console(bool line_mode = false);
    ~script_console() override;
    script_console(const script_console&) = delete;
    script_console& operator=(const script_console&) = delete;

    // Bytes as the terminal would send them.
    script_console& type(std::string_view bytes);
    // A typed line and Enter.
    script_console& line(std::string_view text);
    // The input goes quiet here: a lone ESC just before it is the Escape key.
    script_console& pause();

    // Keep a copy of the grid each time the program waits (on by default).
    void record(bool on) { record_ = on; }
    // The grids seen at each wait for a key or a line, in order.
    const std::vector<screen_grid>& waits() const { return waits_; }
    // How many times the grid was shown (the terminal's flush points).
    int presents() const { return presents_; }
    // Bells sounded so far.
    int bells() const { return bells_ + console_grid().pending_bells; }

    // Helpers to look at a grid: one row as UTF-8 without trailing spaces,
    // one row's CP437 bytes (80 of them), and the whole screen as text.
    static std::string row(const screen_grid& grid, int row);
    static std::string row_bytes(const screen_grid& grid, int row);
    static std::string text(const screen_grid& grid);
    // The same for the grid as it is now.
    std::string row(int row) const;
    std::string text() const;

    bool line_mode() const override { return line_mode_; }
    int read_input(unsigned char* buffer, int size, int timeout_ms) override;
    void present(screen_grid& grid) override;
    void program_waits(const screen_grid& grid) override;

  private:
    struct chunk {
        std::string bytes;
        bool quiet_before = false;
    };
    bool line_mode_;
    bool record_ = true;
    std::vector<chunk> chunks_;
    std::size_t next_chunk_ = 0;
    std::size_t offset_ = 0;
    std::vector<screen_grid> waits_;
    int presents_ = 0;
    int bells_ = 0;
};

}  // namespace mq

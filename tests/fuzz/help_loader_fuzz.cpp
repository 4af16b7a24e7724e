// Arbitrary help file bytes, read in arbitrary pieces with read errors,
// through the help loader: the slots hold exactly the text cut by the slot
// rule, and every topic screen shows its slots with the cursor on the grid.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "helpview/helpview.h"
#include "tests/fuzz/text_slots.h"
#include "toolkit/console.h"
#include "toolkit/script.h"

namespace {

using mq::helpview::help_line_size;
using mq::helpview::help_slots;

// Hands out the text in pieces whose sizes come from the input; a size of
// 255 is a read error, which ends the data.
class fuzz_source final : public mq::byte_source {
  public:
    fuzz_source(const std::uint8_t* sizes, std::size_t size_count, const std::uint8_t* text,
                std::size_t text_size)
        : sizes_(sizes), size_count_(size_count), text_(text), text_size_(text_size) {}

    int read(unsigned char* buffer, int size) override {
        if (failed_) std::abort();  // nothing reads again after an error
        std::size_t piece = size_count_ == 0 ? 4096 : sizes_[next_size_++ % size_count_];
        if (piece == 255) {
            failed_ = true;
            return -1;
        }
        if (piece > static_cast<std::size_t>(size)) piece = static_cast<std::size_t>(size);
        if (piece > text_size_ - offset_) piece = text_size_ - offset_;
        std::memcpy(buffer, text_ + offset_, piece);
        offset_ += piece;
        if (piece == 0) ended_ = true;
        return static_cast<int>(piece);
    }

    // The bytes the loader was given before the data ended.
    std::size_t given() const { return offset_; }
    bool ended() const { return ended_ || failed_; }

  private:
    const std::uint8_t* sizes_;
    std::size_t size_count_;
    std::size_t next_size_ = 0;
    const std::uint8_t* text_;
    std::size_t text_size_;
    std::size_t offset_ = 0;
    bool failed_ = false;
    bool ended_ = false;
};

}  // namespace

// The first byte gives how many piece sizes follow; the rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::size_t size_count = data[0] % 8;
    if (size_count > size - 1) size_count = size - 1;
    const std::uint8_t* sizes = data + 1;
    const std::uint8_t* text = sizes + size_count;
    const std::size_t text_size = size - 1 - size_count;

    fuzz_source source(sizes, size_count, text, text_size);
    const int filled = mq::helpview::load_help_lines(source);

    // What the loader read is all the loader may have stored: cut that much.
    std::vector<std::string> pieces =
        mq::fuzz::text_slots(text, source.given(), help_line_size - 1);
    const bool table_full = pieces.size() >= help_slots - 1;
    if (!table_full && !source.ended() && std::memchr(text, 26, source.given()) == nullptr) {
        std::abort();  // stopped early without a reason
    }
    if (pieces.size() > help_slots - 1) pieces.resize(help_slots - 1);
    if (filled != static_cast<int>(pieces.size())) std::abort();
    for (int n = 0; n < help_slots; ++n) {
        char expected[help_line_size] = {};
        if (n >= 1 && n <= filled) {
            std::memcpy(expected, pieces[static_cast<std::size_t>(n - 1)].data(),
                        pieces[static_cast<std::size_t>(n - 1)].size());
        }
        if (std::memcmp(mq::helpview::state.help_lines[n], expected, help_line_size) != 0) {
            std::abort();
        }
    }

    mq::script_console con;
    con.record(false);
    for (std::int16_t topic = 0; topic < 5; ++topic) {
        mq::helpview::state.topic = topic;
        con.type(" ");
        if (mq::helpview::show_help_lines() != mq::helpview::screen::topic_menu) std::abort();
        const mq::screen_grid& grid = mq::console_grid();
        if (grid.cursor_column < 1 || grid.cursor_column > 80 || grid.cursor_row < 1 ||
            grid.cursor_row > 25) {
            std::abort();
        }
    }
    return 0;
}

#include "output.h"

#include <cstddef>
#include <cstring>

#include "diskmgr/naming.h"
#include "toolkit/console.h"
#include "toolkit/file_names.h"

namespace mq::diskmgr {

namespace {

constexpr std::size_t screen_width = 80;
constexpr std::string_view pause_prompt = "Press any key to continue . . .";

struct output_state {
    output_kind kind;
    bool screen_used;  // something of this command is on the screen already
    bool paging;       // pausing after each screenful
    bool stopped;      // the input ended, or Ctrl-C came, during a pause
    int page_rows;     // rows of normal output since the last pause
};

output_state output;

void begin_screen() {
    if (output.screen_used) return;
    output.screen_used = true;
    write_text("\n");
}

void pause_listing() {
    screen_text(pause_prompt);
    // Ctrl-C ends the listing, as the end of the input does.
    const int key = wait_for_key_or_ctrl_c();
    if (key == key_end_of_input || key == key_ctrl_c) {
        output.stopped = true;
        return;
    }
    screen_text("\r");
    for (std::size_t i = 0; i < pause_prompt.size(); ++i)
        screen_text(" ");
    screen_text("\r");
    output.page_rows = 0;
}

}  // namespace

void begin_output(output_kind kind, bool paging) {
    output = {};
    output.kind = kind;
    output.paging = paging && kind == output_kind::screen;
}

void screen_text(std::string_view text) {
    begin_screen();
    write_text("%s", text);
}

void screen_shown(std::string_view text) {
    begin_screen();
    char chunk[128];
    std::size_t length = 0;
    for (std::size_t at = 0; at < text.size();) {
        const int c = next_path_char(text, at);
        chunk[length++] = c < 0 || c == '\a' || c == '\b' || c == '\n' || c == '\r'
                              ? '?'
                              : static_cast<char>(c);
        if (length == sizeof chunk) {
            write_text("%s", std::string_view(chunk, length));
            length = 0;
        }
    }
    write_text("%s", std::string_view(chunk, length));
}

void say(std::string_view message) {
    screen_text(message);
    screen_text("\n");
}

void say_named(std::string_view message, const char* name) {
    screen_text(message);
    // A typed name is in the cells' code page already, and holds no
    // control byte: no key types one.
    screen_text(name);
    screen_text("\n");
}

void out_line(std::string_view text) {
    if (output.kind == output_kind::discard || output.stopped) return;
    // A line that fills its last row has already moved the cursor to the
    // next one: it takes no line feed, which would leave a blank row.
    const bool fills_row = !text.empty() && text.size() % screen_width == 0;
    if (output.paging) {
        const int rows = static_cast<int>(text.size() / screen_width) + (fills_row ? 0 : 1);
        if (output.page_rows > 0 && output.page_rows + rows > page_lines) pause_listing();
        if (output.stopped) return;
        output.page_rows += rows;
    }
    screen_shown(text);
    if (!fills_row) screen_text("\n");
}

bool output_stopped() {
    return output.stopped;
}

char ask_letter(std::string_view before, const char* name, std::string_view after,
                const char* letters) {
    for (;;) {
        screen_text(before);
        screen_shown(name);
        screen_text(after);
        char answer[16];
        if (!read_line(answer, static_cast<int>(sizeof answer), line_kind::answer)) {
            screen_text("\n");
            return 0;
        }
        screen_text("\n");
        const char letter = lower(answer[0]);
        if (letter != '\0' && std::strchr(letters, letter) != nullptr) return letter;
    }
}

}  // namespace mq::diskmgr

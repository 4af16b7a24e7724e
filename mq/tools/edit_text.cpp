// The text of a program file as the user edits it, and back: code page 437
// with CR LF on the disk, UTF-8 with LF in the editor.
#include <cstdio>
#include <string>

#include "edit.h"
#include "quil/program_reader.h"
#include "toolkit/cp437.h"
#include "toolkit/utf8.h"

namespace mq::tools::editing {

// Turns program bytes into the editor's text, a newline after each line, and turns that text back,
// stopping at the first character the program file cannot hold.
std::string exported_text(std::string_view bytes) {
    while (!bytes.empty() && bytes.back() == '\x1a')
        bytes.remove_suffix(1);
    std::string text;
    for (const std::string& line : quil::text_lines(bytes))
        text += cp437_text_to_utf8(line) + "\n";
    return text;
}

// On false, bytes holds only the part converted before the fault, and problem begins with its line
// and column.
bool imported_bytes(std::string_view text, std::string& bytes, std::string& problem) {
    bytes.clear();
    long line = 1;
    long column = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead == '\n') {
            if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();  // the editor's CR LF
            bytes += "\r\n";
            ++line;
            column = 0;
            ++i;
            continue;
        }
        // Counted before decoding, so columns start at 1 and count characters, not bytes.
        ++column;
        const auto where = [&] {
            return std::to_string(line) + ":" + std::to_string(column) + ": error: ";
        };
        char32_t code_point = 0;
        // Moves i past the character; the loop has no other step here.
        if (!next_utf8(text, i, code_point)) {
            problem = where() + "the text is not UTF-8";
            return false;
        }
        // Control characters keep their number, so a tab stays 9; others go through the table,
        // where é gives 130.
        const int byte = code_point < 0x20 || code_point == 0x7F ? static_cast<int>(code_point)
                                                                 : unicode_to_cp437(code_point);
        if (byte < 0) {
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
            problem = where() + name + " has no code page 437 form";
            return false;
        }
        bytes += static_cast<char>(byte);
    }
    // An unfinished last line gets its CR LF, a lone CR at its end being replaced, not doubled;
    // empty text stays empty.
    if (!bytes.empty() && bytes.back() != '\n') {
        if (bytes.back() == '\r') bytes.pop_back();
        bytes += "\r\n";
    }
    return true;
}

}  // namespace mq::tools::editing

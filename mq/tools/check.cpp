// mq check: what the runner would do with a program file that its author
// did not mean. Byte-level faults are found in the file's bytes; the rest
// by walking the lines the runner loads, statement by statement, the way
// the editor wrote them.
#include <algorithm>
#include <cstdio>
#include <string>

#include "mq/tools.h"
#include "quil/consultation.h"
#include "quil/program_file.h"
#include "quil/program_reader.h"

namespace mq::tools {
namespace {

constexpr char ctrl_z = 26;

std::string lines_of(long count) {
    return std::to_string(count) + (count == 1 ? " line" : " lines");
}

std::string upper_case(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = quil::upper_case(c);
    return upper;
}

// The keyword a slot holds exactly, newline and all; empty when none.
std::string_view exact_keyword(const std::string& slot) {
    if (slot.empty() || slot.back() != '\n') return {};
    const std::string_view word(slot.data(), slot.size() - 1);
    return quil::argument_count(word) >= 0 ? word : std::string_view();
}

// The keyword a line was probably meant to be: the keyword in another case,
// with spaces around it, or with text after it on the same line.
struct near_miss {
    std::string keyword;
    bool text_after = false;
};

bool near_keyword(const std::string& slot, near_miss& found) {
    std::string_view text(slot);
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    const std::string upper = upper_case(trimmed(text));
    for (const quil::statement_kind& kind : quil::statement_kinds) {
        const char* keyword = kind.keyword;
        if (upper == keyword) {
            found = {keyword, false};
            return true;
        }
        const std::size_t length = std::char_traits<char>::length(keyword);
        if (upper.size() > length && upper.compare(0, length, keyword) == 0 &&
            upper[length] == ' ') {
            found = {keyword, true};
            return true;
        }
    }
    return false;
}

// Faults in the bytes themselves: bytes that are no text, a Ctrl-Z with
// more after it, and lines longer than a slot takes whole.
void check_bytes(std::string_view bytes, std::vector<diagnostic>& found) {
    std::int32_t line = 1;
    long length = 0;  // characters of this line so far, CR bytes not counted
    bool line_has_control = false;
    auto end_line = [&] {
        if (length > quil::max_line_length) {
            found.push_back(
                {line, "line of " + std::to_string(length) + " characters: a line holds " +
                           std::to_string(quil::max_line_length) + ", so loading cuts it after " +
                           std::to_string(quil::line_slot_size - 1) +
                           " and the rest becomes a line of its own"});
        }
        ++line;
        length = 0;
        line_has_control = false;
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') continue;
        if (c == '\n') {
            end_line();
            continue;
        }
        ++length;
        if (c == ctrl_z) {
            if (bytes.find_first_not_of(ctrl_z, i) != std::string_view::npos) {
                found.push_back({line, "Ctrl-Z byte at column " + std::to_string(length) +
                                           ": the runner reads nothing after it"});
            }
            --length;
            break;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 && !line_has_control) {
            line_has_control = true;
            found.push_back(
                {line,
                 (byte == 0 ? std::string("NUL byte") : "control byte " + std::to_string(byte)) +
                     " at column " + std::to_string(length) + ", which is not text" +
                     (byte == 0 ? "; the runner sees the line only up to it" : "")});
        }
    }
    if (length > 0) end_line();
}

// The statement walk over the loaded lines.
class statement_walk {
  public:
    statement_walk(const std::vector<quil::loaded_line>& lines, std::vector<diagnostic>& found)
        : lines_(lines), found_(found) {
        const std::size_t count = lines.size();
        // The runner never examines a last line without a line end.
        examined_ = count > 0 && !lines.back().has_newline ? count - 1 : count;
    }

    void walk() {
        std::size_t i = 0;
        while (i < lines_.size()) {
            i = statement_at(i);
        }
        report_end();
    }

  private:
    std::int32_t line_of(std::size_t i) const { return lines_[i].file_line; }
    void warn(std::size_t i, std::string message) {
        found_.push_back({line_of(i), std::move(message)});
    }

    // Looks at the statement that begins at slot i; returns where the next begins.
    std::size_t statement_at(std::size_t i) {
        const quil::loaded_line& here = lines_[i];
        const std::string_view keyword = exact_keyword(here.text);
        if (keyword.empty()) return other_line(i);
        if (keyword == "END") {
            ++programs_;
            open_program_ = false;
            return i + 1;
        }
        open_program_ = true;
        if (conclusions_at_ != 0) {
            if (unreachable_ == 0) first_unreachable_ = i;
            ++unreachable_;
            return i + 1 + static_cast<std::size_t>(quil::argument_count(keyword));
        }
        const int arguments = quil::argument_count(keyword);
        const std::size_t available = lines_.size() - i - 1;
        if (static_cast<std::size_t>(arguments) > available) {
            warn(i, std::string(keyword) + " needs " + lines_of(arguments) +
                        " after it, but the file ends after " +
                        lines_of(static_cast<long>(available)) +
                        ", so the runner uses empty lines");
        }
        if (keyword == "ASK") asked_ = true;
        if (keyword == "IF" && !asked_) {
            warn(i, "IF with no ASK before it compares an empty answer");
        }
        if (keyword == "CONCLUSIONS") conclusions_at_ = line_of(i);
        check_arguments(i, keyword, arguments);
        return i + 1 + static_cast<std::size_t>(arguments);
    }

    // Argument lines that read as keywords the runner goes on to carry out:
    // the checks after PRINT and ASK look at their operand, and after an IF
    // the conclusions are examined too.
    void check_arguments(std::size_t i, std::string_view keyword, int arguments) {
        for (int n = 1; n <= arguments && i + static_cast<std::size_t>(n) < lines_.size(); ++n) {
            const std::size_t at = i + static_cast<std::size_t>(n);
            const std::string_view word = exact_keyword(lines_[at].text);
            if (word.empty()) continue;
            const bool carried_out =
                (keyword == "PRINT" && (word == "ASK" || word == "IF" || word == "CONCLUSIONS")) ||
                (keyword == "ASK" && (word == "IF" || word == "CONCLUSIONS")) ||
                (keyword == "IF" && n == 2 && word == "CONCLUSIONS") ||
                (keyword == "IF" && n == 3 && word != "END");
            if (!carried_out) continue;
            std::string what = keyword == "IF"      ? "conclusion"
                               : keyword == "PRINT" ? "message"
                                                    : "question";
            std::string when = keyword == "IF" && n == 2 ? " when the answer differs" : "";
            if (keyword == "IF" && n == 3 && word != "CONCLUSIONS")
                when = " when the answer differs";
            warn(at, "the " + what + " reads as " + std::string(word) +
                         ", which the runner carries out as a statement" + when);
        }
    }

    std::size_t other_line(std::size_t i) {
        const quil::loaded_line& here = lines_[i];
        if (here.continued) return i + 1;  // the rest of a long line, reported with it
        open_program_ = true;
        if (conclusions_at_ != 0) return i + 1;
        if (i >= examined_ && quil::argument_count(here.text) >= 0) {
            warn(i, "the last line has no line end, so the runner never carries out this " +
                        here.text);
            return i + 1;
        }
        near_miss miss;
        if (near_keyword(here.text, miss)) {
            std::string_view shown(here.text);
            if (!shown.empty() && shown.back() == '\n') shown.remove_suffix(1);
            if (miss.text_after) {
                warn(i, quoted_utf8(shown) + " is no statement: " + miss.keyword +
                            " must stand alone on its line, with its text on the lines after it");
                return i + 1;
            }
            warn(i, quoted_utf8(shown) + " is no statement: the runner carries out only " +
                        miss.keyword + " in capitals with nothing around it");
            const int arguments = quil::argument_count(miss.keyword);
            return i + 1 + static_cast<std::size_t>(arguments);
        }
        if (i < examined_) {
            std::string_view shown(here.text);
            if (!shown.empty() && shown.back() == '\n') shown.remove_suffix(1);
            warn(i, quoted_utf8(shown) +
                        " stands where a statement belongs; the runner passes over it");
        }
        return i + 1;
    }

    void report_end() {
        // Lines after the last END are one more program, cut short.
        if (open_program_) ++programs_;
        if (conclusions_at_ == 0) {
            found_.push_back({lines_.empty() ? 1 : lines_.back().file_line,
                              "no CONCLUSIONS: the run ends after the last line and lists no "
                              "conclusion"});
            return;
        }
        if (unreachable_ == 0) return;
        std::string message =
            "this " + std::string(exact_keyword(lines_[first_unreachable_].text)) +
            (unreachable_ > 1
                 ? " and " + std::to_string(unreachable_ - 1) +
                       (unreachable_ > 2 ? " more statements" : " more statement") + " after it"
                 : "") +
            " can never run: the run ends at the CONCLUSIONS on line " +
            std::to_string(conclusions_at_);
        if (programs_ > 1) {
            message += "; this file holds " + std::to_string(programs_) +
                       " saved programs; only the first runs";
        }
        warn(first_unreachable_, message);
    }

    const std::vector<quil::loaded_line>& lines_;
    std::vector<diagnostic>& found_;
    std::size_t examined_ = 0;
    bool asked_ = false;
    bool open_program_ = false;
    int programs_ = 0;
    std::int32_t conclusions_at_ = 0;
    std::size_t first_unreachable_ = 0;
    long unreachable_ = 0;
};

}  // namespace

std::vector<diagnostic> check_program(std::string_view bytes) {
    std::vector<diagnostic> found;
    check_bytes(bytes, found);
    const std::vector<quil::loaded_line> lines = quil::loaded_lines(bytes);
    if (lines.size() > static_cast<std::size_t>(quil::max_program_lines)) {
        found.push_back({lines[static_cast<std::size_t>(quil::max_program_lines)].file_line,
                         "the runner holds " + std::to_string(quil::max_program_lines) +
                             " lines and refuses this file of " + std::to_string(lines.size())});
    }
    statement_walk(lines, found).walk();
    std::stable_sort(found.begin(), found.end(),
                     [](const diagnostic& a, const diagnostic& b) { return a.line < b.line; });
    return found;
}

void write_diagnostics(std::FILE* out, const std::string& file,
                       const std::vector<diagnostic>& found) {
    for (const diagnostic& d : found)
        std::fprintf(out, "%s:%d: warning: %s\n", file.c_str(), d.line, d.message.c_str());
}

}  // namespace mq::tools

// mq check: what the runner would do with a program file that its author
// did not mean. Faults in the bytes are found in the file's bytes; all the
// rest from the exploration, which runs the engine itself over every path
// a consultation can take, so that no finding can contradict a run.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "consult.h"
#include "mq/tools.h"
#include "quil/consultation.h"
#include "quil/explorer.h"
#include "quil/program_file.h"
#include "quil/program_reader.h"

namespace mq::tools {
namespace {

std::string lines_of(long count) {
    return std::to_string(count) + (count == 1 ? " line" : " lines");
}

std::string upper_case(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = quil::upper_case(c);
    return upper;
}

// The keyword a line was probably meant to be: the keyword in another case,
// with spaces around it, or with text after it on the same line.
struct near_miss {
    std::string keyword;
    bool text_after = false;
};

bool near_keyword(std::string_view text, near_miss& found) {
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

// Faults in the bytes themselves: bytes that are no text (a lone carriage
// return among them, which the runner drops unseen), a Ctrl-Z with more
// after it, and lines longer than a slot takes whole.
void check_bytes(std::string_view bytes, std::vector<diagnostic>& found) {
    std::int32_t line = 1;
    long length = 0;  // characters of this line so far, CR bytes not counted
    bool line_has_control = false;
    auto long_line = [&] {
        found.push_back({line,
                         "line of " + std::to_string(length) + " characters: a line holds " +
                             std::to_string(quil::max_line_length) + ", so loading cuts it after " +
                             std::to_string(quil::line_slot_size - 1) +
                             " and the rest becomes a line of its own",
                         "long-line", quil::line_slot_size});
    };
    // Inlined: it runs for every line of the file.
    auto end_line = [&]() __attribute__((always_inline)) {
        if (length > quil::max_line_length) long_line();
        ++line;
        length = 0;
        line_has_control = false;
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A run of text bytes only lengthens the line: every byte that needs
        // a closer look (CR, LF, Ctrl-Z and the other controls) is below 32.
        const std::size_t text_start = i;
        while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) >= 32)
            ++i;
        length += static_cast<long>(i - text_start);
        if (i == bytes.size()) break;
        const char c = bytes[i];
        if (c == '\r') {
            const bool line_end = i + 1 < bytes.size() && bytes[i + 1] == '\n';
            if (!line_end && !line_has_control) {
                line_has_control = true;
                found.push_back({line,
                                 "carriage return at column " + std::to_string(length + 1) +
                                     " without a line feed after it: the runner drops it, so "
                                     "nobody sees it",
                                 "control-byte", static_cast<std::int32_t>(length + 1)});
            }
            continue;
        }
        if (c == '\n') {
            end_line();
            continue;
        }
        ++length;
        if (c == end_of_data) {
            if (bytes.find_first_not_of(end_of_data, i) != std::string_view::npos) {
                found.push_back({line,
                                 "Ctrl-Z byte at column " + std::to_string(length) +
                                     ": the runner reads nothing after it",
                                 "control-byte", static_cast<std::int32_t>(length)});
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
                     (byte == 0 ? "; the runner sees the line only up to it" : ""),
                 "control-byte", static_cast<std::int32_t>(length)});
        }
    }
    if (length > 0) end_line();
}

// A slot as the runner compares it, without its newline.
std::string_view shown_slot(const quil::consultation& run, std::int32_t slot) {
    return text_of(quil::consultation_line(run, slot));
}

// The keyword a slot holds exactly, newline and all; nullptr when none.
// Compared letter by letter in the slot, which is longer than any keyword
// line, so that most slots are told apart at their first letter.
constexpr bool keyword_lines_fit_a_slot = [] {
    for (const quil::statement_kind& kind : quil::statement_kinds) {
        std::size_t length = 0;
        while (kind.keyword[length] != '\0')
            ++length;
        if (length + 2 > sizeof(quil::program_line)) return false;
    }
    return true;
}();
static_assert(keyword_lines_fit_a_slot);

const quil::statement_kind* exact_statement(const quil::consultation& run, std::int32_t slot) {
    const quil::program_line& line = quil::consultation_line(run, slot);
    for (const quil::statement_kind& kind : quil::statement_kinds) {
        std::size_t i = 0;
        while (kind.keyword[i] != '\0' && kind.keyword[i] == line[i])
            ++i;
        if (kind.keyword[i] == '\0' && line[i] == '\n' && line[i + 1] == '\0') return &kind;
    }
    return nullptr;
}

// The first keyword of a set of bits.
quil::keyword first_keyword(std::uint8_t bits) {
    for (int k = 0; k < 8; ++k) {
        if ((bits >> k) & 1) return static_cast<quil::keyword>(k);
    }
    return quil::keyword::cls;
}

const char* operand_name(std::uint8_t roles) {
    if (roles & quil::bit(quil::operand_role::message)) return "message";
    if (roles & quil::bit(quil::operand_role::question)) return "question";
    if (roles & quil::bit(quil::operand_role::expected_answer)) return "expected answer";
    return "conclusion";
}

// The operand lines a PRINT or an ASK takes, and those an IF takes.
static_assert(quil::find_statement_kind("PRINT")->arguments == 1 &&
              quil::find_statement_kind("ASK")->arguments == 1);
constexpr int if_operands = quil::find_statement_kind("IF")->arguments;
constexpr const quil::statement_kind* end_kind = quil::find_statement_kind("END");

// The findings from the paths of a run.
class path_findings {
  public:
    path_findings(const quil::consultation& run, const quil::exploration& paths,
                  std::vector<diagnostic>& found)
        : run_(run), paths_(paths), found_(found) {
        // The last slot that holds data from the file: the read that met the
        // end of the data after a final line end stored nothing.
        last_data_ = run.next_line - 1;
        if (last_data_ >= 1 && run.program_lines[last_data_][0] == '\0' &&
            std::memchr(run.program_lines[last_data_], '\n', sizeof(quil::program_line)) == nullptr)
            --last_data_;
    }

    void report() {
        for (std::int32_t slot = 1; slot <= last_data_; ++slot) {
            report_line(slot);
        }
        report_unreachable();
        report_end();
    }

  private:
    std::int32_t line_of(std::int32_t slot) const {
        const std::int32_t line = quil::file_line(run_, slot);
        return line != 0 ? line : quil::file_line(run_, last_data_);
    }
    // The rest of a file line that the slot before did not hold.
    bool continued(std::int32_t slot) const {
        return slot > 1 && quil::file_line(run_, slot) == quil::file_line(run_, slot - 1);
    }
    void warn(std::int32_t slot, const char* code, std::string message) {
        found_.push_back({line_of(slot), std::move(message), code});
    }

    // A conclusion line of an IF that some path carries out, but that no
    // answer makes it record.
    bool never_recorded(std::int32_t slot) const {
        for (const int back : {2, 3}) {
            const std::int32_t if_slot = slot - back;
            if (if_slot < 1) continue;
            if ((paths_.line(if_slot).carried_out & quil::bit(quil::keyword::if_answer)) &&
                !paths_.if_branch(if_slot, back == 3))
                return true;
        }
        return false;
    }

    void report_line(std::int32_t slot) {
        const quil::explored_line& here = paths_.line(slot);
        if (here.passed_over && here.operand == 0 && !continued(slot))
            report_passed_over(slot, shown_slot(run_, slot));
        if (here.operand != 0 && here.carried_out != 0) {
            warn(slot, "operand-keyword",
                 std::string("the ") + operand_name(here.operand) + " reads as " +
                     quil::keyword_text(first_keyword(here.carried_out)) +
                     ", which the runner carries out as a statement");
        }
        if (here.if_before_ask) {
            warn(slot, "if-before-ask", "IF with no ASK before it compares an empty answer");
        }
        report_missing_operands(slot, here.carried_out);
        if (here.carried_out & quil::bit(quil::keyword::ask)) report_question(slot, here);
        if (here.duplicate_if) {
            warn(slot, "duplicate-if",
                 "an earlier IF after the same ASK expects " +
                     quoted_utf8(shown_slot(run_, slot + 1)) +
                     " too (letter case aside), so only that one can tell the answers apart");
        }
        if (here.screen_overflow) {
            warn(slot, "screen-overflow",
                 "this text goes on row " + std::to_string(quil::answer_row) +
                     " or below since the last CLS, where the answer guide and the prompts "
                     "cover it; a CLS before it starts a fresh screen");
        }
        if (here.carried_out & quil::bit(quil::keyword::if_answer)) report_conclusions(slot);
    }

    void report_passed_over(std::int32_t slot, std::string_view text) {
        // END ends a program as the editor writes it; the runner passes over it.
        if (text == "END") return;
        near_miss miss;
        if (near_keyword(text, miss)) {
            if (miss.text_after) {
                warn(slot, "near-miss",
                     quoted_utf8(text) + " is no statement: " + miss.keyword +
                         " must stand alone on its line, with its text on the lines after it");
            } else {
                warn(slot, "near-miss",
                     quoted_utf8(text) + " is no statement: the runner carries out only " +
                         miss.keyword + " in capitals with nothing around it");
            }
            return;
        }
        if (never_recorded(slot)) return;
        warn(slot, "passed-over",
             quoted_utf8(text) + " stands where a statement belongs; the runner passes over it");
    }

    void report_missing_operands(std::int32_t slot, std::uint8_t carried_out) {
        constexpr std::uint8_t with_operands = quil::bit(quil::keyword::print) |
                                               quil::bit(quil::keyword::ask) |
                                               quil::bit(quil::keyword::if_answer);
        if ((carried_out & with_operands) == 0) return;
        for (const quil::keyword k :
             {quil::keyword::print, quil::keyword::ask, quil::keyword::if_answer}) {
            if (!(carried_out & quil::bit(k))) continue;
            const int needed = k == quil::keyword::if_answer ? if_operands : 1;
            const std::int32_t available = last_data_ - slot;
            if (available >= needed) continue;
            warn(slot, "missing-operands",
                 std::string(quil::keyword_text(k)) + " needs " + lines_of(needed) +
                     " after it, but the file ends after " + lines_of(available) +
                     ", so the runner uses empty lines");
        }
    }

    void report_question(std::int32_t slot, const quil::explored_line& here) {
        if (here.answer_compared && !here.repeated_question) return;
        const std::string question = quoted_utf8(shown_slot(run_, slot + 1));
        if (!here.answer_compared) {
            warn(slot, "unused-question",
                 "no IF ever compares the answer to " + question +
                     ": another ASK or the end of the run comes first on every path");
        }
        if (here.repeated_question) {
            warn(slot, "repeated-question",
                 question + " is asked again on a path that asked it before");
        }
    }

    // The conclusions of a reached IF that no answer leads to.
    void report_conclusions(std::int32_t if_slot) {
        for (const bool matched : {false, true}) {
            if (paths_.if_branch(if_slot, matched)) continue;
            const std::int32_t conclusion = if_slot + (matched ? 3 : 2);
            if (conclusion > last_data_) continue;
            const std::string expected = quoted_utf8(shown_slot(run_, if_slot + 1));
            const std::string if_line = std::to_string(line_of(if_slot));
            const std::string why =
                matched
                    ? "no answer that reaches the IF on line " + if_line + " can equal " + expected
                    : "every answer that reaches the IF on line " + if_line + " equals " + expected;
            warn(conclusion, "never-recorded", "this conclusion is never recorded: " + why);
        }
    }

    // Statements, as the editor writes them, that no path reaches, in runs.
    // One walk finds the runs and counts the saved programs, which each end
    // with their END line; the messages follow, since they name that count.
    void report_unreachable() {
        struct unreached {
            std::int32_t first;
            long count;
        };
        std::vector<unreached> runs;
        int programs = 0;
        bool open_program = false;
        const auto count_slots = static_cast<std::size_t>(std::max(last_data_, 0));
        auto kind_of = [&](std::size_t i) {
            return exact_statement(run_, static_cast<std::int32_t>(i) + 1);
        };
        auto is_end = [](const quil::statement_kind* kind) { return kind == end_kind; };
        bool in_run = false;
        quil::walk_statements(count_slots, kind_of,
                              [&](std::size_t i, const quil::statement_kind* kind, int argument) {
                                  if (argument > 0) return;
                                  const bool end = is_end(kind);
                                  if (end) ++programs;
                                  open_program = !end;
                                  const auto slot = static_cast<std::int32_t>(i) + 1;
                                  const quil::explored_line& here = paths_.line(slot);
                                  const bool reached = here.examined || here.operand != 0;
                                  if (kind != nullptr && !end && !reached) {
                                      if (!in_run) runs.push_back({slot, 0});
                                      in_run = true;
                                      ++runs.back().count;
                                  } else if (reached) {
                                      in_run = false;
                                  }
                              });
        programs_ = programs + (open_program ? 1 : 0);
        bool remedy_given = false;
        for (const unreached& r : runs) {
            std::string message =
                "this " + std::string(exact_statement(run_, r.first)->keyword) +
                (r.count > 1
                     ? " and " + std::to_string(r.count - 1) +
                           (r.count > 2 ? " more statements" : " more statement") + " after it"
                     : "") +
                " can never run: " + reason_before(r.first);
            if (programs_ > 1 && !remedy_given) {
                message += "; this file holds " + std::to_string(programs_) +
                           " saved programs; only the first runs";
                remedy_given = true;
            }
            warn(r.first, "unreachable", message);
        }
    }

    // Why the lines from slot on are never reached: the CONCLUSIONS before
    // them that some path carries out, when there is one.
    std::string reason_before(std::int32_t slot) const {
        for (std::int32_t s = slot - 1; s >= 1; --s) {
            if (paths_.line(s).carried_out & quil::bit(quil::keyword::conclusions)) {
                return "the run ends at the CONCLUSIONS on line " + std::to_string(line_of(s));
            }
        }
        return "no path of the run comes to it";
    }

    void report_end() {
        const std::int32_t last = run_.next_line - 1;
        if (paths_.past_end_reached() && last >= 1 && !continued(last)) {
            const std::string_view text = shown_slot(run_, last);
            const quil::program_line& slot = quil::consultation_line(run_, last);
            if (std::memchr(slot, '\n', sizeof(quil::program_line)) == nullptr &&
                quil::find_statement_kind(text) != nullptr) {
                warn(last, "no-line-end",
                     "the last line has no line end, so the runner never carries out this " +
                         std::string(text));
            }
        }
        if (!paths_.conclusions_reached()) {
            found_.push_back({last_data_ >= 1 ? line_of(last_data_) : 1,
                              "no CONCLUSIONS: the run ends after the last line and lists no "
                              "conclusion",
                              "no-conclusions"});
        }
    }

    const quil::consultation& run_;
    const quil::exploration& paths_;
    std::vector<diagnostic>& found_;
    std::int32_t last_data_ = 0;
    int programs_ = 0;
};

// The findings by line, those of one line in the order they were found.
std::vector<diagnostic> in_line_order(std::vector<diagnostic> found) {
    std::stable_sort(found.begin(), found.end(),
                     [](const diagnostic& a, const diagnostic& b) { return a.line < b.line; });
    return found;
}

// The file's line of the first line the table has no slot for.
std::int32_t first_line_beyond(const quil::consultation& run) {
    const std::int32_t last = quil::program_slots - 1;
    const bool ends = std::memchr(run.program_lines[last], '\n', sizeof(quil::program_line));
    return quil::file_line(run, last) + (ends ? 1 : 0);
}

}  // namespace

std::vector<diagnostic> check_loaded_program(std::string_view bytes, quil::consultation& run) {
    std::vector<diagnostic> found;
    check_bytes(bytes, found);
    const quil::exploration paths(run);
    path_findings(run, paths, found).report();
    return in_line_order(std::move(found));
}

std::vector<diagnostic> check_program(std::string_view bytes) {
    quil::consultation& run = loaded_program();
    quil::clear_consultation(run);
    if (quil::load_consultation(run, bytes.data(), bytes.size()) != quil::load_outcome::too_long)
        return check_loaded_program(bytes, run);
    std::vector<diagnostic> found;
    check_bytes(bytes, found);
    found.push_back({first_line_beyond(run), quil::too_long_reason(), "too-long"});
    return in_line_order(std::move(found));
}

void write_diagnostics(std::FILE* out, const std::string& file,
                       const std::vector<diagnostic>& found) {
    for (const diagnostic& d : found) {
        std::fprintf(out, "%s:%d: warning: %s [%s]\n", file.c_str(), d.line, d.message.c_str(),
                     d.code);
    }
}

void write_diagnostics_json(std::FILE* out, const std::string& file,
                            const std::vector<diagnostic>& found) {
    std::string text = "[";
    for (std::size_t i = 0; i < found.size(); ++i) {
        const diagnostic& d = found[i];
        text += i == 0 ? "\n" : ",\n";
        text += "{\"file\":";
        json_name(text, file);
        text += ",\"line\":" + std::to_string(d.line);
        text += ",\"column\":" + (d.column > 0 ? std::to_string(d.column) : std::string("null"));
        text += ",\"severity\":\"warning\",\"code\":";
        json_utf8(text, d.code);
        text += ",\"message\":";
        json_utf8(text, d.message);
        text += '}';
    }
    text += found.empty() ? "]\n" : "\n]\n";
    std::fwrite(text.data(), 1, text.size(), out);
}

}  // namespace mq::tools

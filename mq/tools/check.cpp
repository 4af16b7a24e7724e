// mq check: what the runner would do with a program file that its author
// did not mean. Faults in the bytes are found in the file's bytes; all the
// rest from the exploration, which runs the engine itself over every path
// a consultation can take, so that no finding can contradict a run.
#include <unistd.h>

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
#include "toolkit/descriptor.h"
#include "toolkit/text_input.h"
#include "toolkit/utf8.h"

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

// The length of the UTF-8 of a printable character beyond ASCII that
// begins at bytes[at]; 0 when none begins there.
std::size_t utf8_at(std::string_view bytes, std::size_t at) {
    if (static_cast<unsigned char>(bytes[at]) < 0xC2) return 0;
    std::size_t end = at;
    char32_t code_point = 0;
    return next_utf8(bytes, end, code_point) && code_point >= 0xA0 ? end - at : 0;
}

// Faults in the bytes themselves, read by the reader's rules (what it drops
// and where its data ends): bytes that are no text (a lone dropped CR among
// them, which nobody sees), a Ctrl-Z with more after it, lines longer than
// a slot takes whole, and text written as UTF-8 in this code page 437 file.
void check_bytes(std::string_view bytes, std::vector<diagnostic>& findings) {
    // What each finding is about is its line's text, filled in later.
    struct finding {
        std::int32_t line;
        std::string message;
        const char* code;
        std::int32_t column;
    };
    struct byte_findings {
        std::vector<diagnostic>& all;
        void push_back(finding&& f) {
            all.push_back({f.line, std::move(f.message), f.code, f.column, std::string()});
        }
    } found{findings};
    std::int32_t line = 1;
    long length = 0;  // characters of this line so far, dropped bytes not counted
    bool line_has_control = false;
    bool line_has_utf8 = false;
    auto long_line = [&] {
        found.push_back({line,
                         "line of " + std::to_string(length) + " characters: a line holds " +
                             std::to_string(quil::max_line_length) + ", so loading cuts it after " +
                             std::to_string(quil::line_slot_size - 1) +
                             " and the rest becomes a line of its own",
                         "long-line", quil::line_slot_size});
    };
    auto end_line = [&] {
        if (length > quil::max_line_length) long_line();
        ++line;
        length = 0;
        line_has_control = false;
        line_has_utf8 = false;
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A run of ASCII text only lengthens the line: every byte that needs
        // a closer look (the dropped CR, LF, Ctrl-Z and the other controls,
        // and the bytes that may begin UTF-8) is below 32 or above 127.
        const std::size_t text_start = i;
        while (i < bytes.size() && static_cast<unsigned char>(bytes[i] - 32) < 0x80 - 32)
            ++i;
        length += static_cast<long>(i - text_start);
        if (i == bytes.size()) break;
        const char c = bytes[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            const std::size_t sequence = utf8_at(bytes, i);
            if (sequence > 0 && !line_has_utf8) {
                line_has_utf8 = true;
                const std::string_view written = bytes.substr(i, sequence);
                std::string message("\"");
                message.append(written).append("\" written as UTF-8 at column ");
                message.append(std::to_string(length + 1));
                message.append(": a program file is code page 437, so the runner shows ");
                message.append(quoted_utf8(written));
                message.append(
                    " and no typed answer matches it; mq edit converts the text, "
                    "as does iconv -f UTF-8 -t CP437");
                found.push_back({line, std::move(message), "utf8-bytes",
                                 static_cast<std::int32_t>(length + 1)});
            }
            ++length;
            continue;
        }
        if (c == dropped_byte) {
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
        if (!line_has_control) {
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
        : run_(run), paths_(paths), found_(found), last_data_(quil::last_data_slot(run)) {}

    void report() {
        find_unrecorded();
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
    // A finding on the line of slot, about the text of the line about.
    void warn(std::int32_t slot, const char* code, std::string message, std::int32_t about) {
        found_.push_back(
            {line_of(slot), std::move(message), code, 0, shown_text(shown_slot(run_, about))});
    }
    void warn(std::int32_t slot, const char* code, std::string message) {
        warn(slot, code, std::move(message), slot);
    }

    // A conclusion line of an IF that some path carries out, but that no
    // answer makes it record.
    bool never_recorded(std::int32_t slot) const {
        return static_cast<std::size_t>(slot) < unrecorded_.size() &&
               unrecorded_[static_cast<std::size_t>(slot)];
    }
    void find_unrecorded() {
        unrecorded_.assign(static_cast<std::size_t>(std::max(last_data_, 0)) + 1, false);
        for (std::int32_t slot = 1; slot <= last_data_; ++slot) {
            if (!(paths_.line(slot).carried_out & quil::bit(quil::keyword::if_answer))) continue;
            for (const bool matched : {false, true}) {
                const std::int32_t conclusion = quil::recorded_line(slot, matched);
                if (!paths_.if_branch(slot, matched) && conclusion <= last_data_)
                    unrecorded_[static_cast<std::size_t>(conclusion)] = true;
            }
        }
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
        const std::int32_t expected = quil::expected_answer_line(slot);
        if (here.if_before_ask) {
            warn(slot, "if-before-ask", "IF with no ASK before it compares an empty answer",
                 expected);
        }
        report_missing_operands(slot, here.carried_out);
        if (here.carried_out & quil::bit(quil::keyword::ask)) report_question(slot, here);
        // Two IFs with one expected answer after one ASK give that answer
        // two conclusions; only one that records nothing new adds nothing.
        if (here.duplicate_if && !here.adds_conclusion) {
            warn(slot, "duplicate-if",
                 "an earlier IF after the same ASK expects " +
                     quoted_utf8(shown_slot(run_, expected)) +
                     " too and records the same conclusions for the same answers, so this IF "
                     "adds nothing",
                 expected);
        }
        if (here.carried_out & quil::bit(quil::keyword::if_answer)) report_spaced_answer(expected);
        if (here.too_many_conclusions) {
            warn(slot, "too-many-conclusions",
                 "a path records more than " + std::to_string(quil::conclusion_rows) +
                     " conclusions before this CONCLUSIONS, but its screen lists " +
                     std::to_string(quil::conclusion_rows) + " (rows " +
                     std::to_string(quil::first_output_row) + " to " +
                     std::to_string(quil::first_output_row + quil::conclusion_rows - 1) +
                     "), so the first ones scroll away");
        }
        if (here.screen_overflow) {
            warn(slot, "screen-overflow",
                 "this text goes on row " + std::to_string(quil::answer_row) +
                     " or below since the last CLS, where the answer guide and the prompts "
                     "cover it; a CLS before it starts a fresh screen");
        }
        if (here.carried_out & quil::bit(quil::keyword::if_answer)) report_conclusions(slot);
    }

    // An expected answer with a space at either end, which an answer typed
    // without it never matches, while a listing shows nothing of it.
    void report_spaced_answer(std::int32_t expected) {
        const quil::program_line& line = quil::consultation_line(run_, expected);
        const std::string_view text = shown_slot(run_, expected);
        if (text.empty() || (text.front() != ' ' && text.back() != ' ')) return;
        if (quil::why_never_matched(line) != quil::never_matched::no) return;
        std::string_view bare = text;
        while (!bare.empty() && bare.front() == ' ')
            bare.remove_prefix(1);
        while (!bare.empty() && bare.back() == ' ')
            bare.remove_suffix(1);
        if (quil::answer_matches(std::string(bare).c_str(), line)) return;
        const char* where = text.front() == ' ' && text.back() == ' ' ? "begins and ends"
                            : text.front() == ' '                     ? "begins"
                                                                      : "ends";
        warn(expected, "spaced-answer",
             "the expected answer " + quoted_utf8(text) + " " + where +
                 " with a space, which an answer typed as " + quoted_utf8(bare) +
                 " never matches, and which mq list shows nothing of");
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
        const std::int32_t asked = slot + 1;
        const std::string question = quoted_utf8(shown_slot(run_, asked));
        if (!here.answer_compared) {
            warn(slot, "unused-question",
                 "no IF ever compares the answer to " + question +
                     ": another ASK or the end of the run comes first on every path",
                 asked);
        }
        if (here.repeated_question) {
            warn(slot, "repeated-question",
                 question + " is asked again on a path that asked it before", asked);
        }
    }

    // The conclusions of a reached IF that no answer leads to.
    void report_conclusions(std::int32_t if_slot) {
        for (const bool matched : {false, true}) {
            if (paths_.if_branch(if_slot, matched)) continue;
            const std::int32_t conclusion = quil::recorded_line(if_slot, matched);
            if (conclusion > last_data_) continue;
            const std::string expected =
                quoted_utf8(shown_slot(run_, quil::expected_answer_line(if_slot)));
            const std::string if_line = std::to_string(line_of(if_slot));
            const std::string why =
                matched
                    ? "no answer that reaches the IF on line " + if_line + " can equal " + expected
                    : "every answer that reaches the IF on line " + if_line + " equals " + expected;
            // A conclusion that goes on from a cut line shares its number.
            warn(conclusion, "never-recorded",
                 std::string(
                     continued(conclusion)
                         ? "the rest of this line, which loading moved to a slot of its own, is a "
                           "conclusion that is never recorded: "
                         : "this conclusion is never recorded: ") +
                     why);
        }
    }

    // Statements, as the editor writes them, that no path reaches, in runs.
    // One walk finds the runs and the END lines, each of which ends a saved
    // program; the messages follow, since they say where each run stands.
    void report_unreachable() {
        struct unreached {
            std::int32_t first;
            long count;
        };
        std::vector<unreached> runs;
        std::vector<std::int32_t> ends;  // the slot of each END line, in order
        const auto count_slots = static_cast<std::size_t>(std::max(last_data_, 0));
        auto kind_of = [&](std::size_t i) {
            return quil::keyword_line_kind(
                quil::consultation_line(run_, static_cast<std::int32_t>(i) + 1));
        };
        bool in_run = false;
        quil::walk_statements(count_slots, kind_of,
                              [&](std::size_t i, const quil::statement_kind* kind, int argument) {
                                  if (argument > 0) return;
                                  const auto slot = static_cast<std::int32_t>(i) + 1;
                                  const bool end = kind == end_kind;
                                  if (end) ends.push_back(slot);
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
        bool remedy_given = false;
        for (const unreached& r : runs) {
            std::string message =
                "this " +
                std::string(
                    quil::keyword_line_kind(quil::consultation_line(run_, r.first))->keyword) +
                (r.count > 1
                     ? " and " + std::to_string(r.count - 1) +
                           (r.count > 2 ? " more statements" : " more statement") + " after it"
                     : "") +
                " can never run: " + reason_before(r.first);
            // What stands before it: the END of a saved program, and maybe
            // further saved programs, each with its END, of which only the
            // first runs.
            const auto later = std::lower_bound(ends.begin(), ends.end(), r.first);
            if (!remedy_given && later != ends.begin()) {
                remedy_given = true;
                if (later != ends.end()) {
                    message += "; this file holds " + std::to_string(ends.size()) +
                               " saved programs; only the first runs";
                } else {
                    message += "; it stands after the END on line " +
                               std::to_string(line_of(*std::prev(later))) +
                               ", which ends the program as the editor saves it";
                }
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
                              "no-conclusions", 0, std::string()});
        }
    }

    const quil::consultation& run_;
    const quil::exploration& paths_;
    std::vector<diagnostic>& found_;
    const std::int32_t last_data_;
    std::vector<bool> unrecorded_;  // by slot: a conclusion some reached IF never records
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

// Each finding of the bytes is about its line's text, as shown.
void name_what_byte_findings_are_about(std::string_view bytes, std::vector<diagnostic>& found) {
    if (found.empty()) return;
    const std::vector<std::string> lines = quil::text_lines(quil::data_of(bytes));
    for (diagnostic& d : found) {
        if (d.about.empty() && d.line >= 1 && static_cast<std::size_t>(d.line) <= lines.size())
            d.about = shown_text(lines[static_cast<std::size_t>(d.line - 1)]);
    }
}

// Every finding's code, as mq-program(5) lists them.
constexpr const char* all_finding_codes[] = {
    "near-miss",
    "passed-over",
    "operand-keyword",
    "if-before-ask",
    "missing-operands",
    "no-conclusions",
    "unreachable",
    "long-line",
    "control-byte",
    "no-line-end",
    "too-long",
    "unused-question",
    "repeated-question",
    "duplicate-if",
    "spaced-answer",
    "utf8-bytes",
    "too-many-conclusions",
    "screen-overflow",
    "never-recorded",
};

// Reads one settings file into settings; a line it cannot take is named on
// err and left out.
void read_settings_file(const std::string& path, check_settings& settings, std::FILE* err) {
    std::string bytes;
    std::string reason;
    {
        const descriptor file(quil::open_program_file(path.c_str(), reason));
        if (file.get() < 0 || read_all(file.get(), bytes, std::size_t{1} << 20) != 0) {
            if (err != nullptr) std::fprintf(err, "mq: %s: cannot be read\n", path.c_str());
            return;
        }
    }
    int number = 0;
    for (const std::string& text : quil::text_lines(bytes)) {
        ++number;
        // Only leading blanks go: an acknowledged text may end in a space,
        // as the expected answer it is about may.
        std::string_view line = text;
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        if (line.empty() || line.front() == '#') continue;
        const std::size_t equals = line.find('=');
        const std::string_view key = trimmed(line.substr(0, std::min(equals, line.size())));
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
        std::string wrong;
        bool taken = equals != std::string_view::npos;
        if (taken && key == "disable") {
            taken = add_finding_codes(value, settings.disabled, wrong);
        } else if (taken && key == "acknowledge") {
            // CODE:TEXT, the text exactly as the finding is about it.
            const std::size_t colon = value.find(':');
            taken = colon != std::string_view::npos;
            if (taken) {
                std::vector<std::string> code;
                taken = add_finding_codes(value.substr(0, colon), code, wrong) && code.size() == 1;
                if (taken)
                    settings.acknowledged.push_back(
                        {code[0], std::string(value.substr(colon + 1))});
            }
        } else {
            taken = false;
        }
        if (!taken && err != nullptr) {
            std::fprintf(err, "mq: %s:%d: %s; the line is left out\n", path.c_str(), number,
                         !wrong.empty() ? ("no finding has the code '" + wrong + "'").c_str()
                                        : "not disable=CODE[,CODE...] or acknowledge=CODE:TEXT");
        }
    }
}

}  // namespace

std::span<const char* const> finding_codes() {
    return all_finding_codes;
}

bool is_finding_code(std::string_view code) {
    for (const char* known : all_finding_codes) {
        if (code == known) return true;
    }
    return false;
}

bool add_finding_codes(std::string_view list, std::vector<std::string>& codes, std::string& wrong) {
    while (!list.empty()) {
        const std::size_t comma = std::min(list.find(','), list.size());
        const std::string_view code = trimmed(list.substr(0, comma));
        list.remove_prefix(std::min(comma + 1, list.size()));
        if (code.empty()) continue;
        if (!is_finding_code(code)) {
            wrong = code;
            return false;
        }
        codes.emplace_back(code);
    }
    return true;
}

check_settings find_check_settings(std::FILE* err) {
    check_settings settings;
    char* here = getcwd(nullptr, 0);
    if (here == nullptr) return settings;
    std::string folder(here);
    std::free(here);
    for (;;) {
        const std::string path = (folder == "/" ? "" : folder) + "/" + check_settings_name;
        if (access(path.c_str(), F_OK) == 0) {
            read_settings_file(path, settings, err);
            break;
        }
        if (folder == "/" || folder.empty()) break;
        folder.erase(std::max<std::size_t>(folder.rfind('/'), 1));
    }
    return settings;
}

void acknowledge(std::vector<diagnostic>& found, const check_settings& settings) {
    for (diagnostic& d : found) {
        for (const std::string& code : settings.disabled)
            d.acknowledged = d.acknowledged || code == d.code;
        for (const auto& [code, about] : settings.acknowledged)
            d.acknowledged = d.acknowledged || (code == d.code && about == d.about);
    }
}

std::vector<diagnostic> unacknowledged(std::vector<diagnostic> found, std::FILE* err) {
    acknowledge(found, find_check_settings(err));
    std::erase_if(found, [](const diagnostic& d) { return d.acknowledged; });
    return found;
}

std::vector<diagnostic> check_loaded_program(std::string_view bytes, quil::consultation& run) {
    std::vector<diagnostic> found;
    check_bytes(bytes, found);
    name_what_byte_findings_are_about(bytes, found);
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
    found.push_back(
        {first_line_beyond(run), quil::too_long_reason(), "too-long", 0, std::string()});
    name_what_byte_findings_are_about(bytes, found);
    return in_line_order(std::move(found));
}

void write_diagnostics(std::FILE* out, const std::string& file,
                       const std::vector<diagnostic>& found) {
    for (const diagnostic& d : found) {
        if (d.acknowledged) continue;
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
        text += ",\"about\":";
        json_utf8(text, d.about);
        text += d.acknowledged ? ",\"acknowledged\":true}" : ",\"acknowledged\":false}";
    }
    text += found.empty() ? "]\n" : "\n]\n";
    std::fwrite(text.data(), 1, text.size(), out);
}

}  // namespace mq::tools

// mq test: the cases of PROGRAM.MQT run through the consultation engine.
// Each case answers questions by their text, in any order (a default answer
// for the rest), and states the conclusions and the way the run must end;
// mq test says which cases hold, as text, TAP or JUnit XML.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "consult.h"
#include "cover.h"
#include "mq/tools.h"
#include "mutate.h"
#include "quil/program_reader.h"
#include "toolkit/cp437.h"
#include "toolkit/descriptor.h"
#include "toolkit/utf8.h"

namespace mq::tools {
namespace {

// A case file is text a person writes; a larger one is a mistake, and is
// refused before it is read.
constexpr std::size_t max_case_file_bytes = 64u << 20;

// ---- The case file --------------------------------------------------------

struct keyed_answer {
    // The key a case is matched by: the parser and keyed_events::ask both drop trailing spaces, so
    // the two forms compare equal as whole strings.
    std::string question;  // UTF-8, as the runner shows the question, trailing spaces aside
    // Empty from the ask: line until its answer: line fills it in; leading and trailing spaces in
    // it count.
    std::string answer;    // code page 437, as the runner's line input stores it
    std::int32_t line;     // of the ask: line in the case file
};

// What a case answers where it lists no answer, and whether it compares the
// empty conclusions: file-wide before the first test:, or for one case.
struct case_settings {
    bool has_default = false;
    std::string default_answer;  // code page 437
    std::int32_t default_line = 0;
    bool ignore_blanks = false;
    std::int32_t blanks_line = 0;  // 0 while not given
};

struct test_case {
    std::string name;
    std::int32_t line = 0;
    std::vector<keyed_answer> answers;
    std::vector<std::string> expected;  // UTF-8, trailing spaces aside
    run_ending outcome = run_ending::conclusions;
    std::int32_t outcome_line = 0;  // 0 while the default holds
    case_settings settings;
};

// One fault in the case file. Faults are gathered rather than thrown, so a single run of the
// command can report several.
struct case_error {
    std::int32_t line;
    std::string message;
};

// These are the words set_outcome accepts, so a report names an outcome just as the case file
// would write it.
const char* outcome_word(run_ending outcome) {
    return outcome == run_ending::conclusions ? "conclusions"
           : outcome == run_ending::past_end  ? "ended"
                                              : "out-of-answers";
}

// Why a line's text is no UTF-8 text without control characters; empty when it is.
std::string text_fault(std::string_view text) {
    // Columns count code points, not bytes: in "é" followed by a tab, the tab is reported in
    // column 2 although it is the third byte.
    int column = 1;
    for (std::size_t at = 0; at < text.size(); ++column) {
        char32_t code_point = 0;
        // This call moves at past the character it decodes; the loop header advances only the
        // column.
        if (!next_utf8(text, at, code_point)) {
            return "column " + std::to_string(column) + " is not UTF-8 text";
        }
        // A tab (U+0009) falls in this range too, so it is refused inside a line's text.
        if (code_point < 0x20 || code_point == 0x7F) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(code_point));
            return "column " + std::to_string(column) + " holds the control character " + code;
        }
    }
    return {};
}

// An answer as the runner's line input would store it typed; false with a
// reason when the runner could not take it as it stands.
bool typed_answer(std::string_view text, std::string& answer, std::string& reason) {
    answer.clear();
    for (std::size_t at = 0; at < text.size();) {
        char32_t code_point = 0;
        // The result can be ignored because take has already passed the whole line through
        // text_fault, so the text is known to decode. Without that check, a bad byte would go
        // unnoticed here.
        next_utf8(text, at, code_point);
        const int byte = unicode_to_cp437(code_point);
        if (byte < 0) {
            reason = "the answer holds a character that cannot be typed at the runner";
            return false;
        }
        answer += static_cast<char>(byte);
    }
    // One byte of typed_answer_size is kept for the terminating NUL that keyed_events::ask copies
    // along with the answer. Each character became one byte above, so the size in bytes is also
    // the count of characters.
    if (answer.size() >= static_cast<std::size_t>(quil::typed_answer_size)) {
        reason = "the answer is longer than the " + std::to_string(quil::typed_answer_size - 1) +
                 " characters the runner takes";
        return false;
    }
    return true;
}

class case_parser {
  public:
    explicit case_parser(std::vector<test_case>& cases) : cases_(cases) {}

    void take(std::string_view line, std::int32_t number) {
        const std::string_view bare = trimmed(line);
        if (bare.empty() || bare.front() == '#') return;
        if (std::string fault = text_fault(line); !fault.empty()) return fail(number, fault);
        const std::size_t colon = line.find(':');
        const std::string_view key = colon == std::string_view::npos ? "" : line.substr(0, colon);
        std::string_view value = colon == std::string_view::npos ? "" : line.substr(colon + 1);
        // One space after the colon is the format's; any more belong to the text.
        if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        if (key == "answer" && orphan_ask_) {
            orphan_ask_ = false;
            return;
        }
        orphan_ask_ = false;
        if (key == "answer") return answer(value, number);
        if (pending_ask_) {
            fail(pending_line_, "ask: has no answer: line after it");
            pending_ask_ = false;
        }
        if (key == "test") return start(trimmed(value), number);
        const bool known = key == "ask" || key == "expect" || key == "outcome" ||
                           key == "default" || key == "blanks";
        if (!known) {
            return fail(number,
                        "a line starts with test:, ask:, answer:, expect:, outcome:, default: "
                        "or blanks: (or # for a comment)");
        }
        if (key == "default" || key == "blanks") {
            case_settings& settings = cases_.empty() ? file_wide : cases_.back().settings;
            return key == "default" ? set_default(settings, value, number)
                                    : set_blanks(settings, trimmed(value), number);
        }
        if (cases_.empty()) {
            // Its answer: line, if any, belongs to this error, not to one of its own.
            orphan_ask_ = key == "ask";
            return fail(number, std::string(key) + ": stands before the first test: line");
        }
        test_case& current = cases_.back();
        if (key == "ask") {
            pending_ask_ = true;
            pending_line_ = number;
            current.answers.push_back({std::string(without_trailing_spaces(value)), {}, number});
        } else if (key == "expect") {
            current.expected.emplace_back(without_trailing_spaces(value));
        } else {
            set_outcome(current, trimmed(value), number);
        }
    }

    // Ends the file: each case takes the file-wide settings it does not set.
    void finish() {
        if (pending_ask_) fail(pending_line_, "ask: has no answer: line after it");
        pending_ask_ = false;
        for (test_case& c : cases_) {
            case_settings& own = c.settings;
            if (!own.has_default && file_wide.has_default) {
                own.has_default = true;
                own.default_answer = file_wide.default_answer;
            }
            if (own.blanks_line == 0) own.ignore_blanks = file_wide.ignore_blanks;
        }
    }

    std::vector<case_error> errors;
    case_settings file_wide;

  private:
    void fail(std::int32_t line, std::string message) {
        errors.push_back({line, std::move(message)});
    }

    // Opens a new case, which becomes the target of the lines that follow. An empty or repeated
    // name opens none, and the error it records keeps test_command from running the file.
    void start(std::string_view name, std::int32_t number) {
        if (name.empty()) return fail(number, "test: needs a name");
        // try_emplace leaves an existing entry alone, so for a repeated name earlier still gives
        // the line of the first case with it.
        const auto [earlier, added] = case_lines_.try_emplace(std::string(name), number);
        if (!added) {
            return fail(number, "a case named \"" + std::string(name) + "\" begins on line " +
                                    std::to_string(earlier->second));
        }
        test_case next;
        next.name = name;
        next.line = number;
        cases_.push_back(std::move(next));
    }

    void answer(std::string_view value, std::int32_t number) {
        if (!pending_ask_) return fail(number, "answer: has no ask: line before it");
        // Cleared before the text is judged, so an answer that cannot be typed gives its own error
        // and not also one for a missing answer.
        pending_ask_ = false;
        std::string reason;
        if (!typed_answer(value, cases_.back().answers.back().answer, reason)) {
            fail(number, reason);
        }
    }

    void set_default(case_settings& settings, std::string_view value, std::int32_t number) {
        if (settings.default_line != 0) {
            return fail(number, "a default: is given already, on line " +
                                    std::to_string(settings.default_line));
        }
        settings.default_line = number;
        std::string reason;
        if (!typed_answer(value, settings.default_answer, reason)) return fail(number, reason);
        settings.has_default = true;
    }

    void set_blanks(case_settings& settings, std::string_view word, std::int32_t number) {
        if (settings.blanks_line != 0) {
            return fail(number, "a blanks: is given already, on line " +
                                    std::to_string(settings.blanks_line));
        }
        settings.blanks_line = number;
        if (word == "ignore" || word == "keep") {
            settings.ignore_blanks = word == "ignore";
        } else {
            fail(number, "blanks: is ignore or keep");
        }
    }

    void set_outcome(test_case& current, std::string_view word, std::int32_t number) {
        // The line number doubles as the mark that an outcome was given. Comparing outcome itself
        // would miss a repeated "outcome: conclusions", which equals the default.
        if (current.outcome_line != 0) {
            return fail(number, "the case has an outcome: already, on line " +
                                    std::to_string(current.outcome_line));
        }
        current.outcome_line = number;
        if (word == "conclusions") {
            current.outcome = run_ending::conclusions;
        } else if (word == "ended") {
            current.outcome = run_ending::past_end;
        } else if (word == "out-of-answers") {
            current.outcome = run_ending::out_of_answers;
        } else {
            fail(number, "outcome: is conclusions, ended or out-of-answers");
        }
    }

    // Owned by the caller, and must outlive the parser.
    std::vector<test_case>& cases_;
    std::map<std::string, std::int32_t, std::less<>> case_lines_;  // each name's test: line
    // While this is true, the last case exists and has at least one entry, whose answer is still
    // to come; answer() relies on it.
    bool pending_ask_ = false;
    std::int32_t pending_line_ = 0;
    // Set by an ask: refused for standing before the first test:, and cleared by the next keyed
    // line.
    bool orphan_ask_ = false;
};

// Splits the file into lines, LF or CR LF, and parses them. file_wide: the
// settings given before the first test: line.
std::vector<case_error> parse_cases(std::string_view bytes, std::vector<test_case>& cases,
                                    case_settings& file_wide) {
    case_parser parser(cases);
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    if (bytes.substr(0, byte_order_mark.size()) == byte_order_mark) {
        bytes.remove_prefix(byte_order_mark.size());
    }
    std::int32_t number = 0;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        parser.take(line, ++number);
    }
    parser.finish();
    file_wide = parser.file_wide;
    return parser.errors;
}

// Reads a case file whole, refusing what is no regular file or is too large
// without waiting on it or reading it all.
bool read_case_file(const std::string& path, std::string& bytes, std::string& reason) {
    const descriptor file(quil::open_program_file(path.c_str(), reason));
    if (file.get() < 0) return false;
    bytes.clear();
    struct stat status;
    // If fstat fails, too_large stays false and the limit given to read_all decides alone.
    const bool too_large = fstat(file.get(), &status) == 0 &&
                           static_cast<std::uintmax_t>(status.st_size) > max_case_file_bytes;
    // The size can grow while the file is read: the limit holds for what is read.
    const int error = too_large ? EFBIG : read_all(file.get(), bytes, max_case_file_bytes);
    // Both ways of being too large, by the size reported beforehand or by the bytes read, arrive
    // here as EFBIG. The shift by 20 turns bytes into MiB: 64 << 20 is shown as 64.
    if (error == EFBIG) {
        reason = "too large for a case file (at most " + std::to_string(max_case_file_bytes >> 20) +
                 " MiB)";
    } else if (error != 0) {
        reason = std::strerror(error);
    }
    return error == 0;
}

// ---- Running a case -------------------------------------------------------

// The answers of one case, given by the question's text: a question asked
// again takes the next answer listed for it.
class keyed_events final : public quil::screenless_events {
  public:
    // Keeps references to the run and the case, so both must outlive this object. by_question_
    // holds indexes into the case's answers in file order, which is the order in which repeated
    // questions use them up.
    keyed_events(const quil::consultation& run, const test_case& tested)
        : run_(run), tested_(tested), used_(tested.answers.size(), false) {
        for (std::size_t i = 0; i < tested.answers.size(); ++i)
            by_question_[tested.answers[i].question].push_back(i);
    }

    bool ask(const quil::program_line& question, char* answer) override {
        const std::string shown(without_trailing_spaces(shown_text(text_of(question))));
        const auto listed = by_question_.find(shown);
        std::size_t& asked = times_asked_[shown];
        ++asked;
        const bool by_default = listed == by_question_.end() && tested_.settings.has_default;
        if (!by_default && (listed == by_question_.end() || asked > listed->second.size())) {
            unanswered = shown;
            unanswered_slot = run_.current_line;
            return false;
        }
        std::size_t taken = 0;
        if (!by_default) {
            taken = listed->second[asked - 1];
            used_[taken] = true;
        }
        const std::string& typed =
            by_default ? tested_.settings.default_answer : tested_.answers[taken].answer;
        std::memcpy(answer, typed.c_str(), typed.size() + 1);
        given.push_back(typed);
        return true;
    }

    std::vector<std::string> given;  // every answer typed, in order

    // How often the run asked the question of answer i.
    std::size_t times_asked(std::size_t i) const {
        // Uses find because operator[] would insert an entry, which a const method cannot do. No
        // entry means the question was not asked.
        const auto found = times_asked_.find(tested_.answers[i].question);
        return found == times_asked_.end() ? 0 : found->second;
    }
    bool used(std::size_t i) const { return used_[i]; }

    std::string unanswered;  // the question the case had no answer for, if any
    std::int32_t unanswered_slot = 0;

  private:
    const quil::consultation& run_;
    const test_case& tested_;
    std::vector<bool> used_;
    std::map<std::string, std::vector<std::size_t>> by_question_;
    std::map<std::string, std::size_t> times_asked_;
};

std::string times(std::size_t count) {
    return count == 1 ? "once" : std::to_string(count) + " times";
}

// The conclusions a case compares: all of them, or those with text.
std::vector<std::string> compared(std::vector<std::string> list, bool ignore_blanks) {
    if (ignore_blanks) {
        list.erase(std::remove(list.begin(), list.end(), std::string()), list.end());
    }
    return list;
}

// Runs one case; its reasons for failing go to reasons, one a line, and the
// answers it typed, in order, to given.
void run_case(quil::consultation& run, const test_case& tested, std::string& reasons,
              std::vector<std::string>& given) {
    keyed_events events(run, tested);
    const run_ending how = consult_to_end(run, events);
    const bool cut_short =
        how == run_ending::out_of_answers && tested.outcome != run_ending::out_of_answers;
    // Where the run stopped: the question it had no answer for, the
    // CONCLUSIONS line, or the last line.
    const std::int32_t stop_slot = how == run_ending::out_of_answers ? events.unanswered_slot
                                   : how == run_ending::conclusions  ? run.current_line
                                                                     : run.next_line - 2;
    const std::int32_t stop_line = quil::file_line(run, stop_slot);
    // An ask: the run never used comes first: after a question is renamed,
    // it is the cause of whatever follows.
    for (std::size_t i = 0; i < tested.answers.size(); ++i) {
        if (events.used(i)) continue;
        const std::size_t asked = events.times_asked(i);
        reasons += "  the ask: on line " + std::to_string(tested.answers[i].line) + ", \"" +
                   tested.answers[i].question + "\", ";
        if (asked != 0) {
            reasons += "is not used: the question is asked " + times(asked) + "\n";
        } else if (stop_line > 0) {
            reasons +=
                "is never asked: the run stopped at line " + std::to_string(stop_line) + " first\n";
        } else {
            reasons += "is never asked\n";
        }
    }
    if (cut_short) {
        reasons += "  no answer for the question on line " + std::to_string(stop_line) + ": \"" +
                   events.unanswered + "\"\n";
    }
    std::vector<std::string> actual;
    for (std::int32_t j = 1; j < run.next_conclusion; ++j)
        actual.emplace_back(without_trailing_spaces(shown_text(text_of(run.conclusions[j]))));
    const bool ignore = tested.settings.ignore_blanks;
    actual = compared(std::move(actual), ignore);
    const std::vector<std::string> expected = compared(tested.expected, ignore);
    if (actual != expected) {
        reasons += ignore ? "  the conclusions with text differ:\n" : "  the conclusions differ:\n";
        auto shown = [](const std::vector<std::string>& list, std::size_t i) {
            return i < list.size() ? "\"" + list[i] + "\"" : std::string("(none)");
        };
        for (std::size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
            if (i < actual.size() && i < expected.size() && actual[i] == expected[i]) continue;
            const std::string label = "    conclusion " + std::to_string(i + 1) + ": ";
            reasons += label + "expected " + shown(expected, i) + "\n";
            reasons += std::string(label.size(), ' ') + "actual   " + shown(actual, i) + "\n";
        }
    }
    if (how != tested.outcome && !cut_short) {
        reasons += std::string("  the run ended with outcome ") + outcome_word(how) +
                   ", expected " + outcome_word(tested.outcome) + "\n";
    }
    given = std::move(events.given);
}

// ---- Coverage and generated cases ----------------------------------------

// An IF branch in words: "an answer that matches "NO"".
std::string branch_words(const quil::consultation& run, const if_branch& b) {
    // b.first is the slot of the IF, and the slot after it holds the expected answer; b.second is
    // true for the matching side.
    const std::string expected =
        quoted_utf8(without_trailing_spaces(text_of(quil::consultation_line(run, b.first + 1))));
    return (b.second ? "an answer that matches " : "an answer that differs from ") + expected;
}

// Every feasible branch no case took and every recordable conclusion no
// case recorded, in the compiler's form and in line order, then the counts.
std::string coverage_report(quil::consultation& run, const quil::exploration& paths,
                            const std::string& file, const std::set<if_branch>& taken,
                            const std::set<std::int32_t>& recorded) {
    std::vector<std::pair<std::int32_t, std::string>> notes;
    int covered = 0;
    int all = 0;
    for (const if_branch& b : feasible_branches(paths)) {
        ++all;
        if (taken.count(b) != 0) {
            ++covered;
            continue;
        }
        notes.emplace_back(quil::file_line(run, b.first),
                           "the IF's branch for " + branch_words(run, b) + " is never taken");
    }
    program_course course(run);
    int conclusions_recorded = 0;
    int conclusions = 0;
    for (const recordable_conclusion& c : recordable_conclusions(run, paths, course)) {
        ++conclusions;
        if (recorded.count(c.slot) != 0) {
            ++conclusions_recorded;
            continue;
        }
        notes.emplace_back(quil::file_line(run, c.slot),
                           "the conclusion " +
                               quoted_utf8(without_trailing_spaces(
                                   text_of(quil::consultation_line(run, c.slot)))) +
                               " is never recorded");
    }
    std::stable_sort(notes.begin(), notes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string report;
    for (const auto& [line, text] : notes) {
        report.append(file).append(":").append(std::to_string(line));
        report.append(": note: ").append(text).append(" [uncovered]\n");
    }
    report.append(std::to_string(covered)).append(" of ").append(std::to_string(all));
    report.append(" IF branches taken\n");
    report.append(std::to_string(conclusions_recorded)).append(" of ");
    report.append(std::to_string(conclusions)).append(" conclusions recorded\n");
    return report;
}

// Writes a case file whose cases together take every feasible branch and
// record every recordable conclusion, each expecting what the program does
// now, a case at a time. A file-wide default: answers every question that
// a case answers with the explorer's answer that matches nothing, and
// blanks: ignore leaves the empty conclusions out, where the program can
// record more than one.
// Returns false, after saying so on err, when the cases would make a file
// larger than mq test reads: the whole cases that fit are written.
bool write_generated_cases(quil::consultation& run, const quil::exploration& paths,
                           const std::string& file, std::FILE* out, std::FILE* err) {
    program_course course(run);
    const std::string& other = paths.other_answer();
    int questions = 0;
    for (std::int32_t slot = 1; slot < paths.next_line() && questions < 2; ++slot) {
        if ((paths.line(slot).carried_out & quil::bit(quil::keyword::ask)) != 0) ++questions;
    }
    int blank_conclusions = 0;
    for (const if_branch& b : feasible_branches(paths)) {
        if (blank_conclusions >= 2) break;
        const std::int32_t slot = course.conclusion_of(b);
        if (without_trailing_spaces(text_of(quil::consultation_line(run, slot))).empty())
            ++blank_conclusions;
    }
    const bool use_default = questions >= 2;
    const bool ignore_blanks = blank_conclusions >= 2;

    std::string text = "# Cases for " + file +
                       " made by mq test --generate: each expects what the\n"
                       "# program does now. Check each one before you rely on it.\n";
    if (use_default) {
        text += "# A question a case does not list is answered with the default.\n";
        text += case_line("default", cp437_text_to_utf8(other));
    }
    if (ignore_blanks) {
        text += "# Only the conclusions with text are listed and compared.\n";
        text += "blanks: ignore\n";
    }
    std::fputs(text.c_str(), out);
    std::size_t written = text.size();
    std::size_t made = 0;
    std::size_t kept = 0;
    cover_program(run, paths, course, [&](const covering_case& c) {
        ++made;
        // Past the limit the rest are made, to be counted, but never written.
        if (kept + 1 < made) return;
        text = "\ntest: ";
        if (c.first.empty()) {
            text += "the program as it runs";
        } else {
            text += "line " + std::to_string(quil::file_line(run, c.first.front().first)) + ", " +
                    branch_words(run, c.first.front());
        }
        text += "\n";
        constexpr std::size_t listed_at_most = 8;
        for (std::size_t i = 1; i < c.first.size() && i <= listed_at_most; ++i) {
            text += "# also takes line " + std::to_string(quil::file_line(run, c.first[i].first)) +
                    ", " + branch_words(run, c.first[i]) + "\n";
        }
        if (c.first.size() > listed_at_most + 1) {
            text +=
                "# and " + std::to_string(c.first.size() - listed_at_most - 1) + " more branches\n";
        }
        // A question is listed unless every answer it got is the default.
        std::map<std::string, bool> needs_listing;
        std::vector<std::string> asked(c.answers.size());
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            asked[i] = without_trailing_spaces(
                shown_text(text_of(quil::consultation_line(run, c.answers[i].first))));
            needs_listing[asked[i]] |= !use_default || c.answers[i].second != other;
        }
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            if (!needs_listing[asked[i]]) continue;
            text += case_line("ask", asked[i]);
            text += case_line("answer", cp437_text_to_utf8(c.answers[i].second));
        }
        for (const std::int32_t slot : c.conclusion_slots) {
            const std::string shown(
                without_trailing_spaces(shown_text(text_of(quil::consultation_line(run, slot)))));
            if (ignore_blanks && shown.empty()) continue;
            text += case_line("expect", shown);
        }
        if (c.how == run_ending::past_end) text += "outcome: ended\n";
        if (written + text.size() > max_case_file_bytes) return;
        written += text.size();
        ++kept;
        // Once a write has failed, the rest is made but not written.
        if (std::ferror(out) == 0) std::fwrite(text.data(), 1, text.size(), out);
    });
    if (kept == made) return true;
    std::fprintf(err,
                 "mq: %s: the cases would make a case file of more than %zu MiB, which mq test "
                 "does not read: %zu of %zu cases written\n",
                 file.c_str(), max_case_file_bytes >> 20, kept, made);
    return false;
}

// ---- Reporting -------------------------------------------------------------

struct case_result {
    const test_case* tested;
    std::string reasons;  // empty when it passed
    std::string trace;    // with --trace
};

// The trace of a case: the program run again by mq run --trace, fed the
// answers the case typed in the order it typed them, one a line.
std::string trace_of(const char* name, const std::vector<std::string>& given) {
    std::string lines;
    for (const std::string& answer : given)
        lines.append(cp437_text_to_utf8(answer)).append("\n");
    std::FILE* answers =
        lines.empty() ? std::fopen("/dev/null", "re") : fmemopen(lines.data(), lines.size(), "r");
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    std::FILE* quiet = std::fopen("/dev/null", "we");
    std::string trace;
    if (answers != nullptr && out != nullptr && quiet != nullptr) {
        run_options options;
        options.name = name;
        options.trace = true;
        run_command(options, answers, out, quiet);
        std::fflush(out);
        trace.assign(text, size);
    } else {
        trace = "(no trace: " + std::string(std::strerror(errno)) + ")\n";
    }
    for (std::FILE* f : {answers, out, quiet}) {
        if (f != nullptr) std::fclose(f);
    }
    std::free(text);
    return trace;
}

// Each line of text with a prefix before it.
std::string prefixed(std::string_view text, std::string_view prefix) {
    std::string out;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t end = text.find('\n', from);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end + 1;
        out.append(prefix).append(text.substr(from, stop - from));
        if (end == std::string_view::npos) out += '\n';
        from = stop;
    }
    return out;
}

// UTF-8 text in XML: the five characters with a meaning escaped.
std::string xml_text(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The reasons without their indent, for a one-line summary.
std::string first_reason(const std::string& reasons) {
    const std::string_view first = std::string_view(reasons).substr(0, reasons.find('\n'));
    return std::string(trimmed(first));
}

std::string text_report(const std::vector<case_result>& results, const std::string& coverage,
                        int passed, int failed) {
    std::string report;
    for (const case_result& r : results) {
        report += (r.reasons.empty() ? "PASS " : "FAIL ") + r.tested->name + "\n" + r.reasons;
        report += r.trace;
    }
    report += coverage;
    report += std::to_string(passed) + " passed, " + std::to_string(failed) + " failed\n";
    return report;
}

// The Test Anything Protocol: the plan, then "ok" or "not ok" for each case
// with its reasons and trace as comments, the coverage and the counts too.
std::string tap_report(const std::vector<case_result>& results, const std::string& coverage,
                       int passed, int failed) {
    std::string report = "TAP version 13\n1.." + std::to_string(results.size()) + "\n";
    int number = 0;
    for (const case_result& r : results) {
        report += (r.reasons.empty() ? "ok " : "not ok ") + std::to_string(++number) + " - " +
                  r.tested->name + "\n";
        report += prefixed(r.reasons, "#");
        report += prefixed(r.trace, "# ");
    }
    report += prefixed(coverage, "# ");
    report += "# " + std::to_string(passed) + " passed, " + std::to_string(failed) + " failed\n";
    return report;
}

// JUnit XML as CI systems read it: one testsuite for the case file, one
// testcase for each case, its class the program's name (without the
// extension, whose dot a CI system would read as a package), a failure with
// the reasons for each that fails.
std::string junit_report(const std::vector<case_result>& results, const std::string& coverage,
                         const std::string& case_file, const std::string& program, int failed) {
    const std::string count = std::to_string(results.size());
    std::string report = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    report += "<testsuites tests=\"" + count + "\" failures=\"" + std::to_string(failed) + "\">\n";
    report += "  <testsuite name=\"" + xml_text(case_file) + "\" tests=\"" + count +
              "\" failures=\"" + std::to_string(failed) + "\" errors=\"0\">\n";
    for (const case_result& r : results) {
        report += "    <testcase classname=\"" + xml_text(program) + "\" name=\"" +
                  xml_text(r.tested->name) + "\"";
        if (r.reasons.empty() && r.trace.empty()) {
            report += "/>\n";
            continue;
        }
        report += ">\n";
        if (!r.reasons.empty()) {
            report += "      <failure message=\"" + xml_text(first_reason(r.reasons)) + "\">" +
                      xml_text(r.reasons) + "</failure>\n";
        }
        if (!r.trace.empty())
            report += "      <system-out>" + xml_text(r.trace) + "</system-out>\n";
        report += "    </testcase>\n";
    }
    if (!coverage.empty()) report += "    <system-out>" + xml_text(coverage) + "</system-out>\n";
    report += "  </testsuite>\n</testsuites>\n";
    return report;
}

}  // namespace

// ---- The cases, shared with the mutants' runs -----------------------------

struct program_cases::parsed {
    std::string case_file;
    std::vector<test_case> cases;
    case_settings file_wide;
};

program_cases::program_cases() : parsed_(std::make_unique<parsed>()) {}
program_cases::~program_cases() = default;

bool program_cases::read_file(const std::string& file, bool missing_is_empty, std::string& bytes,
                              std::FILE* err) {
    parsed_->case_file =
        file.substr(0, file.size() - std::strlen(quil::program_extension)) + ".MQT";
    const std::string& case_file = parsed_->case_file;
    parsed_->cases.clear();
    parsed_->file_wide = {};
    bytes.clear();
    struct stat status;
    if (missing_is_empty && lstat(case_file.c_str(), &status) != 0 && errno == ENOENT) return true;
    std::string reason;
    if (!read_case_file(case_file, bytes, reason)) {
        std::fprintf(err, "mq: %s: %s\n", case_file.c_str(), reason.c_str());
        return false;
    }
    const std::vector<case_error> errors = parse_cases(bytes, parsed_->cases, parsed_->file_wide);
    for (const case_error& e : errors)
        std::fprintf(err, "%s:%d: error: %s\n", case_file.c_str(), e.line, e.message.c_str());
    return errors.empty();
}

bool program_cases::read_to_append(const std::string& file, std::string& bytes, std::FILE* err) {
    return read_file(file, true, bytes, err);
}

bool program_cases::read(const std::string& file, const char* case_name, std::FILE* err) {
    std::string bytes;
    if (!read_file(file, false, bytes, err)) return false;
    const std::string& case_file = parsed_->case_file;
    std::vector<test_case>& cases = parsed_->cases;
    if (case_name != nullptr && std::none_of(cases.begin(), cases.end(), [&](const test_case& c) {
            return c.name == case_name;
        })) {
        std::fprintf(err, "mq: %s: no case is named \"%s\"\n", case_file.c_str(), case_name);
        return false;
    }
    if (case_name != nullptr) {
        std::erase_if(cases, [&](const test_case& c) { return c.name != case_name; });
    }
    return true;
}

const std::string& program_cases::case_file() const {
    return parsed_->case_file;
}

std::size_t program_cases::size() const {
    return parsed_->cases.size();
}

const std::string& program_cases::name(std::size_t i) const {
    return parsed_->cases[i].name;
}

std::int32_t program_cases::line(std::size_t i) const {
    return parsed_->cases[i].line;
}

bool program_cases::ignores_blanks() const {
    return parsed_->file_wide.ignore_blanks;
}

bool program_cases::run(quil::consultation& run, std::size_t i, std::string& reasons,
                        std::vector<std::string>& given) const {
    reasons.clear();
    run_case(run, parsed_->cases[i], reasons, given);
    return reasons.empty();
}

int test_command(const test_options& options, std::FILE* out, std::FILE* err) {
    std::string file;
    if (!load_named_program(options.name, file, err)) return 2;
    quil::consultation& run = loaded_program();
    if (options.generate) {
        const quil::exploration paths(run);
        const bool whole = write_generated_cases(run, paths, file, out, err);
        return output_written(out, err, "the cases") && whole ? 0 : 2;
    }
    if (options.mutate) return mutate_command(options, file, out, err);
    program_cases suite;
    if (!suite.read(file, options.case_name, err)) return 2;
    const std::string& case_file = suite.case_file();
    const std::vector<test_case>& cases = suite.parsed_->cases;

    std::vector<case_result> results;
    int passed = 0;
    int failed = 0;
    std::set<if_branch> taken;
    std::set<std::int32_t> recorded;
    for (const test_case& tested : cases) {
        case_result result = {&tested, {}, {}};
        std::vector<std::string> given;
        run_case(run, tested, result.reasons, given);
        for (std::int32_t j = 1; j < run.next_conclusion; ++j) {
            taken.emplace(run.sources[j].if_line, run.sources[j].matched);
            recorded.insert(run.sources[j].conclusion_line);
        }
        (result.reasons.empty() ? passed : failed) += 1;
        if (options.trace) result.trace = trace_of(options.name, given);
        results.push_back(std::move(result));
    }
    std::string coverage;
    if (options.coverage) {
        const quil::exploration paths(run);
        coverage = coverage_report(run, paths, file, taken, recorded);
    }
    std::string report;
    switch (options.format) {
        case test_format::text:
        case test_format::json:  // only with mutants, which never come here
            report = text_report(results, coverage, passed, failed);
            break;
        case test_format::tap:
            report = tap_report(results, coverage, passed, failed);
            break;
        case test_format::junit:
            report = junit_report(
                results, coverage, case_file,
                file.substr(0, file.size() - std::strlen(quil::program_extension)), failed);
            break;
    }
    if (!write_output(out, report, err, "the results")) return 2;
    return failed == 0 ? 0 : 1;
}

}  // namespace mq::tools

// mq test: the cases of PROGRAM.MQT run through the consultation engine.
// Each case answers questions by their text, in any order, and states the
// conclusions and the way the run must end; mq test says which cases hold.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "consult.h"
#include "cover.h"
#include "mq/tools.h"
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

// One test: block. The parser adds lines to the last case in its list, and run_case later reads
// the case without changing it.
struct test_case {
    std::string name;
    std::int32_t line = 0;
    std::vector<keyed_answer> answers;
    // Compared with the run's conclusions by order and number, so a case with no expect: line
    // demands a run that records none.
    std::vector<std::string> expected;  // UTF-8, trailing spaces aside
    run_ending outcome = run_ending::conclusions;
    std::int32_t outcome_line = 0;  // 0 while the default holds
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

// A parser fed one line at a time. An ask: opens an entry that the next keyed line must complete
// with answer:, and two flags carry that state between calls. Call take for the lines in order,
// then finish once, or a last ask: without an answer goes unreported.
class case_parser {
  public:
    explicit case_parser(std::vector<test_case>& cases) : cases_(cases) {}

    void take(std::string_view line, std::int32_t number) {
        // Blank lines and comments return before any state changes, so they may stand between an
        // ask: and its answer:.
        const std::string_view bare = trimmed(line);
        if (bare.empty() || bare.front() == '#') return;
        // The whole line is checked before it is split, because the later steps, typed_answer
        // above all, decode without checking again.
        if (std::string fault = text_fault(line); !fault.empty()) return fail(number, fault);
        const std::size_t colon = line.find(':');
        // The key must match exactly: "ask : X" has the key "ask " with a space and is refused. A
        // line with no colon gets an empty key and ends in the same error. Only the first colon
        // splits, so the text may hold others.
        const std::string_view key = colon == std::string_view::npos ? "" : line.substr(0, colon);
        std::string_view value = colon == std::string_view::npos ? "" : line.substr(colon + 1);
        // One space after the colon is the format's; any more belong to the text.
        if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        // The ask: before it was refused for standing ahead of the first test:, so its answer: is
        // dropped silently and the pair gives one error, not two.
        if (key == "answer" && orphan_ask_) {
            orphan_ask_ = false;
            return;
        }
        orphan_ask_ = false;
        if (key == "answer") return answer(value, number);
        // The error goes to the ask: line, not to this one. The current line is then handled as
        // usual, since it may be sound itself.
        if (pending_ask_) {
            fail(pending_line_, "ask: has no answer: line after it");
            pending_ask_ = false;
        }
        // Handled before the check for an empty list, because test: is the one key that may come
        // first.
        if (key == "test") return start(trimmed(value), number);
        const bool known = key == "ask" || key == "expect" || key == "outcome";
        if (!known) {
            return fail(number,
                        "a line starts with test:, ask:, answer:, expect: or outcome: "
                        "(or # for a comment)");
        }
        if (cases_.empty()) {
            // Its answer: line, if any, belongs to this error, not to one of its own.
            orphan_ask_ = key == "ask";
            return fail(number, std::string(key) + ": stands before the first test: line");
        }
        test_case& current = cases_.back();
        if (key == "ask") {
            // The entry goes in with an empty answer and is completed by answer() through the last
            // element of the last case. That works because a keyed line other than answer: clears
            // the flag before it can add a case or another entry.
            pending_ask_ = true;
            pending_line_ = number;
            current.answers.push_back({std::string(without_trailing_spaces(value)), {}, number});
        } else if (key == "expect") {
            current.expected.emplace_back(without_trailing_spaces(value));
        } else {
            set_outcome(current, trimmed(value), number);
        }
    }

    // Does at the end of the file what take does when another keyed line follows an unanswered
    // ask:.
    void finish() {
        if (pending_ask_) fail(pending_line_, "ask: has no answer: line after it");
        pending_ask_ = false;
    }

    std::vector<case_error> errors;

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

// Splits the file into lines, LF or CR LF, and parses them.
std::vector<case_error> parse_cases(std::string_view bytes, std::vector<test_case>& cases) {
    case_parser parser(cases);
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    // Left in place, the mark would become part of the first line's key, and "test" would not be
    // recognised. On input shorter than the mark, substr gives what there is and the comparison
    // fails.
    if (bytes.substr(0, byte_order_mark.size()) == byte_order_mark) {
        bytes.remove_prefix(byte_order_mark.size());
    }
    std::int32_t number = 0;
    while (!bytes.empty()) {
        // With no newline left, end is npos: the substr takes the rest and the step below empties
        // bytes. So "a\nb" and "a\nb\n" both give two lines.
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Numbers start at 1 and count blank and comment lines too, so they agree with an
        // editor's.
        parser.take(line, ++number);
    }
    parser.finish();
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
class keyed_events final : public quil::consultation_events {
  public:
    // Keeps references to the run and the case, so both must outlive this object. by_question_
    // holds indexes into the case's answers in file order, which is the order in which repeated
    // questions use them up.
    keyed_events(const quil::consultation& run, const test_case& tested)
        : run_(run), tested_(tested), used_(tested.answers.size(), false) {
        for (std::size_t i = 0; i < tested.answers.size(); ++i)
            by_question_[tested.answers[i].question].push_back(i);
    }

    void clear_output() override {}
    bool pause() override { return true; }
    void print(const quil::program_line&) override {}

    bool ask(const quil::program_line& question, char* answer) override {
        // The question is brought to the form the parser stored: UTF-8 with trailing spaces
        // removed.
        const std::string shown(without_trailing_spaces(shown_text(text_of(question))));
        const auto listed = by_question_.find(shown);
        // Starts at 0 for a question not seen before. It is raised before the lookup is judged, so
        // an asking that finds no answer is counted as well. With two answers listed, the third
        // asking makes asked 3, which is more than 2, and the run stops.
        std::size_t& asked = times_asked_[shown];
        ++asked;
        if (listed == by_question_.end() || asked > listed->second.size()) {
            unanswered = shown;
            // The slot is kept, not the file line; run_case converts it when it writes the report.
            unanswered_slot = run_.current_line;
            return false;
        }
        // asked counts from 1 and the list from 0, so the first asking takes element 0.
        const std::size_t taken = listed->second[asked - 1];
        used_[taken] = true;
        const std::string& typed = tested_.answers[taken].answer;
        // The extra byte is the terminating NUL; typed_answer has already held the text below
        // typed_answer_size.
        std::memcpy(answer, typed.c_str(), typed.size() + 1);
        return true;
    }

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

// Runs one case; its reasons for failing go to reasons, one a line.
void run_case(quil::consultation& run, const test_case& tested, std::string& reasons) {
    // A fresh object for each case, so counts and used answers start from nothing.
    keyed_events events(run, tested);
    const run_ending how = consult_to_end(run, events);
    // The run stopped at a question the case did not foresee. Unused answers and the wrong outcome
    // would then be mere consequences, so both are left out and the question is named instead. The
    // conclusions recorded up to that point are still compared.
    const bool cut_short =
        how == run_ending::out_of_answers && tested.outcome != run_ending::out_of_answers;
    if (cut_short) {
        reasons += "  no answer for the question on line " +
                   std::to_string(quil::file_line(run, events.unanswered_slot)) + ": \"" +
                   events.unanswered + "\"\n";
    } else {
        // An answer left over fails the case, even when the rest holds. If a question is listed
        // three times but asked twice, the third entry is reported with "the question is asked 2
        // times".
        for (std::size_t i = 0; i < tested.answers.size(); ++i) {
            if (events.used(i)) continue;
            const std::size_t asked = events.times_asked(i);
            reasons += "  the ask: on line " + std::to_string(tested.answers[i].line) + ", \"" +
                       tested.answers[i].question + "\", " +
                       (asked == 0 ? std::string("is never asked")
                                   : "is not used: the question is asked " + times(asked)) +
                       "\n";
        }
    }
    std::vector<std::string> actual;
    // Conclusions are numbered from 1 and next_conclusion is the first free place: at 4, the
    // recorded ones are 1 to 3.
    for (std::int32_t j = 1; j < run.next_conclusion; ++j)
        actual.emplace_back(without_trailing_spaces(shown_text(text_of(run.conclusions[j]))));
    if (actual != tested.expected) {
        reasons += "  the conclusions differ:\n";
        // The lists can differ in length, so a place past the end of one is shown as (none),
        // without quotes to set it apart from a conclusion with that text.
        auto shown = [](const std::vector<std::string>& list, std::size_t i) {
            return i < list.size() ? "\"" + list[i] + "\"" : std::string("(none)");
        };
        // Goes to the end of the longer list and prints only the places that differ. Expected A, B
        // against actual A prints conclusion 2 alone: expected "B", actual (none).
        for (std::size_t i = 0; i < std::max(actual.size(), tested.expected.size()); ++i) {
            if (i < actual.size() && i < tested.expected.size() && actual[i] == tested.expected[i])
                continue;
            const std::string label = "    conclusion " + std::to_string(i + 1) + ": ";
            reasons += label + "expected " + shown(tested.expected, i) + "\n";
            // Blanks as wide as the label put the actual text directly under the expected text.
            reasons += std::string(label.size(), ' ') + "actual   " + shown(actual, i) + "\n";
        }
    }
    if (how != tested.outcome && !cut_short) {
        reasons += std::string("  the run ended with outcome ") + outcome_word(how) +
                   ", expected " + outcome_word(tested.outcome) + "\n";
    }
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

// Every feasible branch no case took, in the compiler's form, then the count.
std::string coverage_report(const quil::consultation& run, const quil::exploration& paths,
                            const std::string& file, const std::set<if_branch>& taken) {
    std::string report;
    int covered = 0;
    int all = 0;
    // Only feasible branches are counted, so a branch that no answers can reach does not lower the
    // figure.
    for (const if_branch& b : feasible_branches(paths)) {
        ++all;
        if (taken.count(b) != 0) {
            ++covered;
            continue;
        }
        report.append(file).append(":");
        report.append(std::to_string(quil::file_line(run, b.first)));
        report.append(": note: the IF's branch for ").append(branch_words(run, b));
        report.append(" is never taken [uncovered]\n");
    }
    report.append(std::to_string(covered)).append(" of ").append(std::to_string(all));
    report.append(" IF branches taken\n");
    return report;
}

// A case file whose cases together take every feasible branch, each
// expecting what the program does now.
std::string generated_cases(quil::consultation& run, const quil::exploration& paths,
                            const std::string& file) {
    std::string text = "# Cases for " + file +
                       " made by mq test --generate: each expects what the\n"
                       "# program does now. Check each one before you rely on it.\n";
    // Each covering run becomes one case, written in the syntax case_parser reads, so a change to
    // either must be carried to the other.
    for (const covering_run& r : cover_branches(run, paths)) {
        text += "\ntest: ";
        // The case is named after the first branch in r.first. A run with no branch to name gets a
        // fixed title, since test: refuses an empty name.
        if (r.first.empty()) {
            text += "the program as it runs";
        } else {
            text += "line " + std::to_string(quil::file_line(run, r.first.front().first)) + ", " +
                    branch_words(run, r.first.front());
        }
        text += "\n";
        constexpr std::size_t listed_at_most = 8;
        // Starts at 1 because element 0 is already in the name.
        for (std::size_t i = 1; i < r.first.size() && i <= listed_at_most; ++i) {
            text += "# also takes line " + std::to_string(quil::file_line(run, r.first[i].first)) +
                    ", " + branch_words(run, r.first[i]) + "\n";
        }
        // One branch is in the name and up to eight are in comments. With 12 branches, the line
        // says 12 - 8 - 1 = 3 more.
        if (r.first.size() > listed_at_most + 1) {
            text +=
                "# and " + std::to_string(r.first.size() - listed_at_most - 1) + " more branches\n";
        }
        for (const auto& [question, answer] : r.answers) {
            const std::string asked(without_trailing_spaces(
                shown_text(text_of(quil::consultation_line(run, question)))));
            // An empty text is written without the space after the colon, which the parser reads
            // back as the same empty value.
            text += (asked.empty() ? "ask:" : "ask: " + asked) + "\n";
            // Unlike the question, the answer keeps its trailing spaces, because the parser counts
            // them. The one space added after the colon is the one take removes, so an answer that
            // itself begins with a space survives.
            text += (answer.empty() ? "answer:" : "answer: " + cp437_text_to_utf8(answer)) + "\n";
        }
        for (const std::string& conclusion : r.conclusions) {
            const std::string shown(without_trailing_spaces(shown_text(conclusion)));
            text += (shown.empty() ? "expect:" : "expect: " + shown) + "\n";
        }
        // A run that reaches its conclusions needs no line, as that is the default in test_case.
        if (r.how == run_ending::past_end) text += "outcome: ended\n";
    }
    return text;
}

// Buffered output may fail only when it is flushed, as on a full disk, so both steps must succeed.
bool write_all(std::FILE* out, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

}  // namespace

// Returns 0 when the cases hold or were generated, 1 when a case fails, and 2 when the program or
// case file cannot be used or the output cannot be written. With generate set, the case file is
// not read at all.
int test_command(const test_options& options, std::FILE* out, std::FILE* err) {
    std::string file;
    if (!load_named_program(options.name, file, err)) return 2;
    quil::consultation& run = loaded_program();
    if (options.generate) {
        const quil::exploration paths(run);
        const std::string cases = generated_cases(run, paths, file);
        if (!write_all(out, cases)) {
            std::fprintf(err, "mq: cannot write the cases\n");
            return 2;
        }
        return 0;
    }
    // Takes off as many characters as the extension has, without comparing them, so it relies on
    // file ending with program_extension.
    const std::string case_file =
        file.substr(0, file.size() - std::strlen(quil::program_extension)) + ".MQT";

    std::string bytes;
    std::string reason;
    if (!read_case_file(case_file, bytes, reason)) {
        std::fprintf(err, "mq: %s: %s\n", case_file.c_str(), reason.c_str());
        return 2;
    }
    std::vector<test_case> cases;
    const std::vector<case_error> errors = parse_cases(bytes, cases);
    // One fault stops the command before any case runs, so run_case only sees cases from a file
    // that parsed without errors.
    if (!errors.empty()) {
        for (const case_error& e : errors)
            std::fprintf(err, "%s:%d: error: %s\n", case_file.c_str(), e.line, e.message.c_str());
        return 2;
    }

    std::string report;
    int passed = 0;
    int failed = 0;
    // Gathers branches over all the cases, failed ones included: coverage tells what was run, not
    // what held.
    std::set<if_branch> taken;
    for (const test_case& tested : cases) {
        std::string reasons;
        run_case(run, tested, reasons);
        // The cases share one consultation, so the branches must be collected here, before the
        // next case runs on it.
        add_taken(run, taken);
        (reasons.empty() ? passed : failed) += 1;
        // Empty reasons are what makes a pass. Each reason ends with its own newline, so the text
        // can follow the name's line directly.
        report += (reasons.empty() ? "PASS " : "FAIL ") + tested.name + "\n" + reasons;
    }
    if (options.coverage) {
        const quil::exploration paths(run);
        report += coverage_report(run, paths, file, taken);
    }
    report += std::to_string(passed) + " passed, " + std::to_string(failed) + " failed\n";
    // The report is written in one piece after the last case, so nothing reaches out while cases
    // are still running.
    if (!write_all(out, report)) {
        std::fprintf(err, "mq: cannot write the results\n");
        return 2;
    }
    return failed == 0 ? 0 : 1;
}

}  // namespace mq::tools

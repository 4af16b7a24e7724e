// The page F1 shows at an answer prompt: why the question is asked. It is
// the engine's own account: the IFs that compare the answer on some path
// from this question to the next one (explored from the run's state with
// the explorer's rules), and the conclusions recorded so far with the
// questions and answers that recorded them.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "quil/explorer.h"
#include "runner/runner.h"
#include "toolkit/screen.h"

namespace mq::runner {
namespace {

constexpr int first_row = 4;  // the lines as the help viewer shows them: rows 4 to 22
constexpr int page_rows = 19;
constexpr int text_column = 5;
constexpr std::size_t row_width = 80 - text_column + 1;

// A program line as the page quotes it: without its line end, and with the
// bytes that would move the cursor or ring shown as spaces.
std::string quoted(const quil::program_line& line) {
    std::string text(line, strnlen(line, sizeof(quil::program_line)));
    if (!text.empty() && text.back() == '\n') text.pop_back();
    for (char& c : text) {
        if (c == '\n' || c == '\r' || c == '\b' || c == '\a') c = ' ';
    }
    return '"' + text + '"';
}

std::string quoted_answer(const char* answer) {
    return '"' + std::string(answer, strnlen(answer, quil::typed_answer_size)) + '"';
}

std::string line_words(std::int32_t slot) {
    const std::int32_t line = quil::file_line(state, slot);
    return line > 0 ? "line " + std::to_string(line) : std::string("past the end of the file");
}

// The page's lines, each as wide as a row at most: a longer text goes on in
// rows of its own, indented two more than its first, broken after a word
// where a space allows it (the spaces at the break dropped) and cut where
// none does.
class page_text {
  public:
    void add(std::string_view text) {
        const std::string continued(std::min(text.find_first_not_of(' '), text.size()) + 2, ' ');
        std::string_view indent;
        std::size_t room = row_width;
        for (;;) {
            const std::size_t length = fitting(text, room);
            lines.emplace_back(indent);
            lines.back().append(text.substr(0, length));
            text.remove_prefix(length);
            text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
            if (text.empty()) return;
            indent = continued;
            room = row_width - continued.size();
        }
    }
    std::vector<std::string> lines;

  private:
    // How much of text goes on a row of room cells: all of it, up to the
    // last space that leaves a word on the row, or room bytes.
    static std::size_t fitting(std::string_view text, std::size_t room) {
        if (text.size() <= room) return text.size();
        const std::size_t words = text.find_first_not_of(' ');
        for (std::size_t at = room; at > words; --at) {
            if (text[at] == ' ' && text[at - 1] != ' ') return at;
        }
        return room;
    }
};

void describe(page_text& page, std::int32_t question_line) {
    const std::int32_t ask_line = question_line - 1;
    page.add("Why this question is asked");
    page.add("");
    page.add("The question on " + line_words(question_line) + ":");
    page.add("  " + quoted(quil::consultation_line(state, question_line)));
    page.add("");
    const std::vector<quil::comparing_if> ifs = quil::ifs_comparing_answer(state, ask_line);
    if (ifs.empty()) {
        page.add("No IF compares the answer before the next question or the end.");
    } else {
        page.add("The IFs that compare the answer, before the next question or the end:");
    }
    for (const quil::comparing_if& compared : ifs) {
        const std::int32_t expected = quil::expected_answer_line(compared.if_line);
        page.add("  IF on " + line_words(compared.if_line) + ", expected answer " +
                 quoted(quil::consultation_line(state, expected)));
        const auto outcome = [&](bool matched, bool possible) {
            const std::int32_t recorded = quil::recorded_line(compared.if_line, matched);
            std::string said = matched ? "    matches: " : "    differs: ";
            if (!possible) {
                said += matched ? "no answer here can match it" : "every answer here matches it";
            } else {
                said += "records " + quoted(quil::consultation_line(state, recorded)) + " (" +
                        line_words(recorded) + ")";
            }
            page.add(said);
        };
        outcome(true, compared.can_match);
        outcome(false, compared.can_differ);
    }
    page.add("");
    page.add(state.next_conclusion > 1 ? "The conclusions recorded so far:"
                                       : "No conclusion is recorded so far.");
    for (std::int32_t j = 1; j < state.next_conclusion; ++j) {
        const quil::conclusion_source& source = state.sources[j];
        page.add("  " + quoted(state.conclusions[j]) + " (" + line_words(source.conclusion_line) +
                 ")");
        if (source.answer_number == 0) {
            page.add("    by the IF on " + line_words(source.if_line) +
                     ", before any question: the empty answer");
        } else {
            page.add("    by the IF on " + line_words(source.if_line) + ": the question on " +
                     line_words(source.question_line) + ", " +
                     quoted(quil::consultation_line(state, source.question_line)) + ", answered " +
                     quoted_answer(state.given_answers[source.answer_number - 1]));
        }
    }
}

}  // namespace

void show_why_page() {
    page_text page;
    describe(page, state.current_line);
    const std::size_t count = page.lines.size();
    for (std::size_t first = 0; first < count; first += page_rows) {
        draw_title_frame();
        int row = first_row;
        for (std::size_t n = first; n < count && n < first + page_rows; ++n, ++row)
            write_at(text_column, row, page.lines[n].c_str());
        write_at(1, 25, "Press any key");
        const int key = wait_for_key();
        if (key == key_end_of_input || key == key_escape) return;
    }
}

}  // namespace mq::runner

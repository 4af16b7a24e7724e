// F1 at the runner's answer prompt: the page that says why the question is
// asked, drawn from the engine's exploration from the run's state, and the
// way back to the prompt exactly as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/runner.h"
#include "tests/runner/runner_fixture.h"
#include "toolkit/backend.h"
#include "toolkit/console.h"
#include "toolkit/script.h"

namespace mq::runner {
namespace {

// The grid each time the console shows it to the terminal: before every
// read of input.
class presenting_console : public script_console {
  public:
    void present(screen_grid& grid) override {
        shown.push_back(grid);
        script_console::present(grid);
    }
    std::vector<screen_grid> shown;
};

void expect_same_screen(const screen_grid& a, const screen_grid& b) {
    for (int r = 1; r <= screen_rows; ++r) {
        for (int c = 1; c <= screen_columns; ++c)
            ASSERT_EQ(a.at(c, r), b.at(c, r)) << "at " << c << ", " << r;
    }
    EXPECT_EQ(a.cursor_column, b.cursor_column);
    EXPECT_EQ(a.cursor_row, b.cursor_row);
    EXPECT_EQ(a.fg, b.fg);
    EXPECT_EQ(a.bg, b.bg);
}

// Two questions: the first compared by two IFs, the second by one.
const std::string colours =
    saved({"PRINT", "Hello", "ASK", "Colour?", "IF", "RED", "not red", "is red", "IF", "BLUE",
           "not blue", "is blue", "ASK", "Size?", "IF", "BIG", "small", "big", "CONCLUSIONS"});

std::vector<std::string> rows(const screen_grid& grid) {
    std::vector<std::string> all;
    for (int r = 1; r <= screen_rows; ++r)
        all.push_back(script_console::row(grid, r));
    return all;
}

using WhyPage = InTempDirectory;

TEST_F(WhyPage, ShowsTheComparingIfsAndTheConclusionsSoFarThenGivesThePromptBack) {
    // F1 as xterm, as the VT220 keypad and as the Linux console send it; the
    // key that ends the page is a letter, or Escape after a pause.
    const struct {
        const char* f1;
        const char* back;
    } presses[] = {{"\x1bOP", "x"}, {"\x1b[11~", "\x1b"}, {"\x1b[[A", " "}};
    for (const auto& press : presses) {
        write_file("c.MQP", colours);
        presenting_console con;
        // Each pause lets the console show the screen before it reads on.
        con.line("c").line("red").type("bi").pause().type(press.f1).pause().type(press.back);
        con.pause().type("g\r").type(" ");
        run_runner();
        // The grids shown: the half-typed answer, the page, the prompt again.
        std::size_t first = 0;
        std::size_t page = 0;
        for (std::size_t i = 0; i < con.shown.size(); ++i) {
            if (script_console::row(con.shown[i], 4) != "    Why this question is asked") continue;
            if (first == 0) first = i;
            page = i;
        }
        ASSERT_GT(first, 0u) << press.f1;
        ASSERT_LT(page + 1, con.shown.size());
        expect_same_screen(con.shown[first - 1], con.shown[page + 1]);
        EXPECT_EQ(script_console::row(con.shown[first - 1], 20).substr(0, 6), "    bi");

        const std::vector<std::string> want = {
            "    Why this question is asked",
            "",
            "    The question on line 14:",
            "      \"Size?\"",
            "",
            "    The IFs that compare the answer, before the next question or the end:",
            "      IF on line 15, expected answer \"BIG\"",
            "        matches: records \"big\" (line 18)",
            "        differs: records \"small\" (line 17)",
            "",
            "    The conclusions recorded so far:",
            "      \"is red\" (line 8)",
            "        by the IF on line 5: the question on line 4, \"Colour?\", answered \"red\"",
            "      \"not blue\" (line 11)",
            "        by the IF on line 9: the question on line 4, \"Colour?\", answered \"red\"",
        };
        const std::vector<std::string> shown = rows(con.shown[page]);
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(shown[3 + i], want[i]) << "row " << 4 + i;
        EXPECT_EQ(shown[24], "Press any key");
        // The answer goes on from what was typed; the page's key is not in it.
        ASSERT_FALSE(con.waits().empty());
        EXPECT_EQ(script_console::row(con.waits().back(), 6), "    is red");
        EXPECT_EQ(script_console::row(con.waits().back(), 8), "    big");
    }
}

TEST_F(WhyPage, ALineWiderThanTheRowGoesOnAfterAWordIndentedBelowIt) {
    write_file("w.MQP", saved({"ASK", "Does the printer print anything? (Y/N)", "IF", "N",
                               "Printing works", "Check the power cable", "ASK", "Red light?", "IF",
                               "Y", "none", "jam", "CONCLUSIONS"}));
    presenting_console con;
    con.line("w").line("yes indeed it does").pause().type("\x1bOP").pause().type("x");
    con.pause().type("n\r").type(" ");
    run_runner();
    const screen_grid* page = nullptr;
    for (const screen_grid& shown : con.shown) {
        if (script_console::row(shown, 25) == "Press any key") page = &shown;
    }
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(script_console::row(*page, 15), "      \"Printing works\" (line 5)");
    // The row's 76 cells end inside "anything", which goes on the next row.
    EXPECT_EQ(script_console::row(*page, 16),
              "        by the IF on line 3: the question on line 2, \"Does the printer print");
    EXPECT_EQ(script_console::row(*page, 17),
              "          anything? (Y/N)\", answered \"yes indeed it does\"");
}

TEST_F(WhyPage, APageTooLongIsPagedAndAnAnswerOfAQuestionMarkIsAnAnswer) {
    // Twelve conclusions before the question: more lines than one page holds.
    std::string bytes;
    for (int i = 0; i < 12; ++i)
        bytes += saved({"IF", "", "no", std::string("C").append(std::to_string(i))});
    write_file("p.MQP", bytes + saved({"ASK", "Sure?", "IF", "?", "no", "yes", "CONCLUSIONS"}));
    presenting_console con;
    con.line("p").pause().type("\x1bOP").pause().type("a").pause().type("b").pause();
    con.type("?\r").type(" ");
    run_runner();
    std::vector<std::size_t> pages;
    for (std::size_t i = 0; i < con.shown.size(); ++i) {
        if (script_console::row(con.shown[i], 25) == "Press any key") pages.push_back(i);
    }
    ASSERT_EQ(pages.size(), 2u);
    const screen_grid& first = con.shown[pages[0]];
    const screen_grid& second = con.shown[pages[1]];
    EXPECT_EQ(script_console::row(first, 4), "    Why this question is asked");
    EXPECT_EQ(script_console::row(first, 10), "      IF on line 51, expected answer \"?\"");
    EXPECT_EQ(script_console::row(first, 15), "      \"C0\" (line 4)");
    EXPECT_EQ(script_console::row(first, 16),
              "        by the IF on line 1, before any question: the empty answer");
    EXPECT_EQ(script_console::row(first, 22),
              "        by the IF on line 13, before any question: the empty answer");
    EXPECT_EQ(script_console::row(second, 4), "      \"C4\" (line 20)");
    EXPECT_EQ(script_console::row(second, 18), "      \"C11\" (line 48)");
    EXPECT_EQ(script_console::row(second, 20), "");
    // After the second page the prompt is back, empty, and "?" matches.
    expect_same_screen(con.shown[pages[0] - 1], con.shown[pages[1] + 1]);
    EXPECT_EQ(script_console::row(con.waits().back(), 18), "    yes");
}

}  // namespace
}  // namespace mq::runner

// The help file loader, the topic menu and the topic screens.
#include "helpview/helpview.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fresh_directory.h"
#include "toolkit/screen.h"
#include "toolkit/script.h"

namespace mq::helpview {
namespace {

namespace fs = std::filesystem;

// ---- The loader, fed from memory ------------------------------------------

// Gives its pieces in turn, each in chunks of at most chunk bytes; a missing
// piece is a read error. When endless, it then repeats filler for ever.
class memory_source final : public byte_source {
  public:
    // Takes the pieces by value and moves them in, so one case's vector can be passed again for
    // the next chunk size without being used up. An empty filler, the default, makes the source
    // finite.
    memory_source(std::vector<std::optional<std::string>> pieces, std::size_t chunk,
                  std::string filler = "")
        : pieces_(std::move(pieces)), chunk_(chunk), filler_(std::move(filler)) {}

    // Follows the byte_source results these tests rely on: a positive count of bytes, 0 at the end
    // of the text, -1 on a read error.
    int read(unsigned char* buffer, int size) override {
        ++reads;
        // Finished pieces are skipped before anything is copied, in a loop because a piece may be
        // empty. Without this a used-up piece would yield a count of 0, which means the end of the
        // text, and the pieces after it would never be read. A missing piece stops the loop, so
        // its error is still reported.
        while (piece_ < pieces_.size() && pieces_[piece_] && offset_ == pieces_[piece_]->size()) {
            ++piece_;
            offset_ = 0;
        }
        if (piece_ == pieces_.size()) {
            if (filler_.empty()) return 0;
            // Filler comes whole on every read, whatever chunk_ says, so with "more\n" each read
            // adds exactly one line.
            std::memcpy(buffer, filler_.data(), filler_.size());
            return static_cast<int>(filler_.size());
        }
        if (!pieces_[piece_]) {
            // Steps past the error, so a loader that wrongly read on would receive the next piece.
            // The read error case depends on this: a "wo\n" turning up in the slots would fail it.
            ++piece_;
            return -1;
        }
        const std::string& piece = *pieces_[piece_];
        // The smallest of three limits: the chunk, what is left of the piece, and the caller's
        // buffer. With chunks of 7, "one\r\ntwo\r\n" is given as 7 bytes and then 3. The loop
        // above left at least one byte in the piece, so n is not 0 here.
        const std::size_t n = std::min({chunk_, piece.size() - offset_, std::size_t(size)});
        std::memcpy(buffer, piece.data() + offset_, n);
        offset_ += n;
        return static_cast<int>(n);
    }

    // Counts every call, including those that return 0 or -1, so a test can put a bound on how
    // long a loader keeps reading.
    int reads = 0;

  private:
    std::vector<std::optional<std::string>> pieces_;
    std::size_t chunk_;
    std::string filler_;
    // The piece being given and how far into it the reads have come; offset_ goes back to 0
    // whenever a finished piece is left behind.
    std::size_t piece_ = 0;
    std::size_t offset_ = 0;
};

// A slot's 79 characters include its line feed. So 78 characters and a line feed fill one slot,
// while 79 push the line feed into a slot of its own, and 200 are cut as 79, 79 and 42 plus the
// line feed.
TEST(LoadHelpLines, CutsTheTextIntoSlotsOfAtMost79Characters) {
    const std::string a78(78, 'a'), a79(79, 'a');
    const struct {
        const char* what;
        std::vector<std::optional<std::string>> pieces;
        std::vector<std::string> slots;
    } cases[] = {
        {"line feeds", {"one\ntwo\n"}, {"one\n", "two\n"}},
        {"CR LF", {"one\r\ntwo\r\n"}, {"one\n", "two\n"}},
        {"a stray CR", {"o\rne\n\r"}, {"one\n"}},
        {"no final line end", {"one\ntwo"}, {"one\n", "two"}},
        {"empty lines", {"\n\n"}, {"\n", "\n"}},
        {"78 characters fit", {a78 + "\nnext\n"}, {a78 + "\n", "next\n"}},
        {"79 characters split", {a79 + "\r\nnext\n"}, {a79, "\n", "next\n"}},
        {"a long line",
         {std::string(200, 'b') + "\n"},
         {std::string(79, 'b'), std::string(79, 'b'), std::string(42, 'b') + "\n"}},
        {"Ctrl-Z ends the text", {"one\ntw\x1ao\nthree\n"}, {"one\n", "tw"}},
        {"Ctrl-Z first", {"\x1aone\n"}, {}},
        {"empty", {""}, {}},
        {"a read error ends the load", {"one\nt", std::nullopt, "wo\n"}, {"one\n", "t"}},
        {"a percent sign is text", {"100% %d %s\n"}, {"100% %d %s\n"}},
    };
    for (const auto& c : cases) {
        // Chunks of one byte put the CR and LF of a pair, and both sides of every cut, into
        // different reads, so the result must not depend on where a read ends. 4096 gives each
        // piece whole.
        for (const std::size_t chunk : {std::size_t(1), std::size_t(7), std::size_t(4096)}) {
            SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(chunk));
            // Fills the whole slot, terminator included, to stand for text left by an earlier
            // load. No case reaches slot 5, so only clearing by the loader can remove it.
            std::memset(state.help_lines[5], 'x', help_line_size);  // filled from before
            memory_source source(c.pieces, chunk);
            ASSERT_EQ(load_help_lines(source), static_cast<int>(c.slots.size()));
            // Slot 0 stays empty because text is stored from slot 1, so that a slot's index
            // matches its line number.
            EXPECT_STREQ(state.help_lines[0], "");
            for (std::size_t n = 0; n < c.slots.size(); ++n) {
                EXPECT_EQ(state.help_lines[n + 1], c.slots[n]) << "slot " << n + 1;
            }
            EXPECT_STREQ(state.help_lines[c.slots.size() + 1], "");
            // For the cases that store nothing this is slot 5 itself, the one filled with x above.
            EXPECT_STREQ(state.help_lines[5 + c.slots.size()], "");
        }
    }
}

TEST(LoadHelpLines, StopsWhenTheTableIsFull) {
    // A source that never ends, and one just one line longer than the table.
    memory_source endless({"first\n"}, 4096, "more\n");
    // Slot 0 holds no text, so a table of 200 slots takes 199 lines, and that is the count
    // returned.
    EXPECT_EQ(load_help_lines(endless), help_slots - 1);
    EXPECT_STREQ(state.help_lines[1], "first\n");
    EXPECT_STREQ(state.help_lines[help_slots - 1], "more\n");
    // The first piece and 198 fillers already make the 199 lines, one for each read. The bound
    // leaves room for one read more, but not for a loader that goes on once the table is full.
    EXPECT_LT(endless.reads, help_slots + 1);

    std::string text;
    for (int n = 1; n <= help_slots; ++n)
        text += "line " + std::to_string(n) + "\n";
    memory_source longer({text}, 3);
    EXPECT_EQ(load_help_lines(longer), help_slots - 1);
    EXPECT_STREQ(state.help_lines[help_slots - 1], "line 199\n");
}

// ---- The viewer, on a help file in a fresh directory ----------------------

class Helpview : public mq::test_support::fresh_directory {
  protected:
    static void write_help(const std::string& bytes) { write_file("mq.hlp", bytes); }
};

// "line 1" to "line count", each ending in CR LF.
std::string numbered_lines(int count) {
    std::string text;
    for (int n = 1; n <= count; ++n)
        text += "line " + std::to_string(n) + "\r\n";
    return text;
}

// Keys that choose each of the five topics in turn, a key after each, and
// then "Return to the Main Menu" (Up from the first row wraps to it).
void visit_every_topic(script_console& con) {
    // The menu returns to its first entry after each topic, so the number of Downs is counted from
    // the top each time: none for the first topic, four for the fifth.
    for (int topic = 0; topic < 5; ++topic) {
        for (int i = 0; i < topic; ++i)
            con.type(keys::down);
        con.type("\r").type(" ");
    }
    con.type(keys::up).type("\r");
}

// Compares the whole row, so the message for a missing help file, which only ends in these words,
// does not count as a topic.
bool is_topic_screen(const screen_grid& grid) {
    return script_console::row(grid, 25) == "Press any key";
}

// Picks the topic screens out of the grids recorded at each wait for a key, in the order they were
// shown, and returns copies of them.
std::vector<screen_grid> topic_screens(const script_console& con) {
    std::vector<screen_grid> screens;
    for (const auto& grid : con.waits()) {
        if (is_topic_screen(grid)) screens.push_back(grid);
    }
    return screens;
}

// Checks the frame with nothing inside it. Rows 2 and 24 are not looked at.
void expect_empty_frame(const screen_grid& grid) {
    EXPECT_EQ(script_console::row(grid, 1), "Morvalinqua v1.12");
    for (int row = 3; row <= 23; ++row)
        EXPECT_EQ(script_console::row(grid, row), "") << row;
    EXPECT_EQ(script_console::row(grid, 25), "");
}

TEST_F(Helpview, WithoutAHelpFileSaysSoAndEndsAfterOneKey) {
    // A directory of that name is no help file either.
    for (const bool directory : {false, true}) {
        SCOPED_TRACE(directory ? "a directory" : "no file");
        if (directory) fs::create_directory("mq.hlp");
        script_console con;
        // Only the x should be read. The two Enters stay queued, so a viewer that went on to the
        // menu would show up as further waits.
        con.type("x\r\r");
        run_helpview();
        ASSERT_EQ(con.waits().size(), 1u);
        EXPECT_EQ(con.row(25), "Cannot find help file.  Press any key");
        EXPECT_EQ(console_grid().at(1, 25).fg, colour_white);
        // row gives UTF-8, in which this one character takes three bytes.
        EXPECT_EQ(con.row(2).substr(0, 3), "═");
        for (int row = 3; row <= 23; ++row)
            EXPECT_EQ(con.row(row), "") << row;
    }
}

TEST_F(Helpview, ShowsEachTopicsRangeAndComesBackToTheFirstEntry) {
    // Longer than the table: nothing past line 98 is shown anyway.
    write_help(numbered_lines(300));
    script_console con;
    visit_every_topic(con);
    run_helpview();

    const screen_grid& menu = con.waits()[0];
    std::string rule;
    for (int column = 5; column <= 74; ++column)
        rule += "═";
    EXPECT_EQ(script_console::row(menu, 5), "   ╔" + rule + "╗");
    EXPECT_EQ(script_console::row(menu, 12), "   ╚" + rule + "╝");
    const char* entries[] = {"Creating a program", "Writing a program", "Running a program",
                             "Disk Manager menu",  "OS Shell",          "Return to the Main Menu"};
    // Entries from column 10, the pointer on the first, the box's edges at 4 and 75.
    for (int i = 0; i < 6; ++i) {
        const std::string entry = entries[i];
        // The pointer or the left edge with its blanks covers columns 4 to 9, and the entry is
        // padded to 65 columns, 10 to 74, which puts the right edge at 75.
        EXPECT_EQ(script_console::row(menu, 6 + i), std::string("   ") +
                                                        (i == 0 ? "╠════>" : "║     ") + entry +
                                                        std::string(65 - entry.size(), ' ') + "║");
    }
    EXPECT_EQ(menu.at(4, 6).fg, colour_yellow);
    EXPECT_EQ(menu.at(10, 6).fg, colour_white);

    const struct { int first, end; } ranges[] = {{1, 19}, {20, 39}, {40, 59}, {60, 79}, {80, 99}};
    const auto screens = topic_screens(con);
    ASSERT_EQ(screens.size(), 5u);
    for (int t = 0; t < 5; ++t) {
        SCOPED_TRACE("topic " + std::to_string(t + 1));
        const screen_grid& shown = screens[static_cast<std::size_t>(t)];
        int row = 4;
        for (int n = ranges[t].first; n < ranges[t].end; ++n, ++row) {
            EXPECT_EQ(script_console::row(shown, row), "    line " + std::to_string(n));
        }
        for (; row <= 23; ++row)
            EXPECT_EQ(script_console::row(shown, row), "") << row;
    }
    // After every topic the menu starts again on its first entry.
    for (std::size_t i = 0; i + 1 < con.waits().size(); ++i) {
        if (!is_topic_screen(con.waits()[i])) continue;
        EXPECT_EQ(script_console::row(con.waits()[i + 1], 6),
                  "   ╠════>Creating a program" + std::string(47, ' ') + "║");
    }
    expect_empty_frame(console_grid());
}

TEST_F(Helpview, AnEmptyOrUnreadableFileGivesBlankTopics) {
    // /proc/self/mem opens as a file, and every read of it from the start fails.
    for (const bool unreadable : {false, true}) {
        SCOPED_TRACE(unreadable ? "a file that cannot be read" : "an empty file");
        // The second round needs the name free, since a symlink cannot be created over the file
        // left by the first. Removing a link does not touch its target.
        fs::remove_all("mq.hlp");
        if (unreadable) {
            fs::create_symlink("/proc/self/mem", "mq.hlp");
        } else {
            write_help("");
        }
        script_console con;
        visit_every_topic(con);
        run_helpview();
        const auto screens = topic_screens(con);
        // A file that opens but yields no text still leads to the menu and all five topics, unlike
        // a missing file, which ends the viewer after its message.
        ASSERT_EQ(screens.size(), 5u);
        for (const auto& shown : screens) {
            for (int row = 3; row <= 23; ++row)
                EXPECT_EQ(script_console::row(shown, row), "");
        }
    }
}

TEST_F(Helpview, LongLinesWrapAndShiftTheLinesAfterThem) {
    // Line 5 has 77 characters, line 6 has 79 and takes two slots.
    const std::string line5 = std::string(76, 'A') + "B";
    const std::string line6 = std::string(76, 'C') + "DEF";
    std::string text;
    for (int n = 1; n <= 40; ++n) {
        text += (n == 5 ? line5 : n == 6 ? line6 : "line " + std::to_string(n)) + "\n";
    }
    write_help(text);
    script_console con;
    con.type("\r ").type(keys::down).type("\r ").type(keys::up).type("\r");
    run_helpview();
    const auto screens = topic_screens(con);
    ASSERT_EQ(screens.size(), 2u);
    const screen_grid& first = screens[0];
    EXPECT_EQ(script_console::row(first, 7), "    line 4");
    // The text starts in column 5, which leaves exactly 76 cells up to column 80, so the B runs
    // over on to row 9.
    EXPECT_EQ(script_console::row(first, 8), "    " + std::string(76, 'A'));
    // The 77th character stays at column 1 beside the next line.
    EXPECT_EQ(script_console::row(first, 9), "B   " + std::string(76, 'C'));
    // The slot holding only the line feed of line 6 shows nothing.
    EXPECT_EQ(script_console::row(first, 10), "DEF");
    EXPECT_EQ(script_console::row(first, 11), "    line 7");
    EXPECT_EQ(script_console::row(first, 21), "    line 17");
    EXPECT_EQ(script_console::row(first, 22), "");
    // Line 19, normally never shown, has moved into the second topic.
    EXPECT_EQ(script_console::row(screens[1], 4), "    line 19");
    EXPECT_EQ(script_console::row(screens[1], 22), "    line 37");
}

TEST_F(Helpview, LineEndsAndCtrlZ) {
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> rows;  // rows 4 to 7
    } cases[] = {
        {"line feeds", "one\n100% %d %s\n\nfour\n", {"one", "100% %d %s", "", "four"}},
        {"CR LF", "one\r\n100% %d %s\r\n\r\nfour\r\n", {"one", "100% %d %s", "", "four"}},
        {"Ctrl-Z", "one\r\n100% %d\x1a %s\r\n\r\nfour\r\n", {"one", "100% %d", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_help(c.bytes);
        script_console con;
        con.type("\r ").type(keys::up).type("\r");
        run_helpview();
        const auto screens = topic_screens(con);
        ASSERT_EQ(screens.size(), 1u);
        for (int i = 0; i < 4; ++i) {
            const std::string want = c.rows[static_cast<std::size_t>(i)];
            // Trailing blanks are not part of what row returns, so an empty line compares as ""
            // and the indent of four is expected only before text.
            EXPECT_EQ(script_console::row(screens[0], 4 + i), want.empty() ? "" : "    " + want);
        }
    }
}

TEST_F(Helpview, EscapeShowsATopicAndEndsOnTheLastRow) {
    write_help(numbered_lines(60));
    script_console con;
    // The pause sets Esc apart from the key after it, because terminals send arrow keys as
    // sequences that begin with the same byte.
    con.type(keys::down).type(keys::down).type("\x1b").pause().type(" ");
    con.type(keys::up).type("\x1b").pause().type("\r\r");
    run_helpview();
    const auto screens = topic_screens(con);
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(script_console::row(screens[0], 4), "    line 40");
    EXPECT_EQ(script_console::row(screens[0], 22), "    line 58");
    // The last menu had the pointer on its last row, and nothing was read after it.
    const screen_grid& last = con.waits().back();
    // Three blanks, then 16 bytes: five box characters of three bytes each and the ">". Row 11 is
    // the sixth entry, as the first is on row 6.
    EXPECT_EQ(script_console::row(last, 11).substr(0, 3 + 16), "   ╠════>");
    // One wait for each code read: an arrow is two codes, 0 and a scan code, so Down, Down and Up
    // take six, and Esc, the space and the second Esc one each. The two Enters at the end remain
    // unread.
    EXPECT_EQ(con.waits().size(), 9u);
    expect_empty_frame(console_grid());
}

}  // namespace
}  // namespace mq::helpview

// The editing keys of read_line, its history and its completion of names,
// through the scripted console: the stored text, the echo's cells and the
// cursor.
#include <gtest/gtest.h>

#include <deque>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/completion.h"
#include "toolkit/console.h"
#include "toolkit/line_editor.h"
#include "toolkit/line_history.h"
#include "toolkit/script.h"

namespace mq {
namespace {

const std::string left(keys::left);
const std::string right(keys::right);
const std::string up(keys::up);
const std::string down(keys::down);
// These are the bytes a terminal sends for Home, End and Delete, so a case that types them goes
// through the decoding of sequences as well as through the editing.
const std::string home = "\x1b[H";
const std::string end = "\x1b[F";
const std::string del = "\x1b[3~";
const std::string escape(keys::escape);
const std::string ctrl_left = "\x1b[1;5D";
const std::string ctrl_right = "\x1b[1;5C";
const std::string alt_backspace = "\x1b\x7f";
// Ctrl with a letter is sent as the letter's place in the alphabet: T is the 20th, 0x14, W the
// 23rd, 0x17, and Y the 25th, 0x19. The bare escapes in the cases below follow the same rule.
const std::string ctrl_t = "\x14";
const std::string ctrl_w = "\x17";
const std::string ctrl_y = "\x19";

// Alt with a letter, as a terminal sends it.
std::string alt(char letter) {
    // The string has to be built first: a literal plus a char would move the pointer along instead
    // of appending the letter.
    return std::string("\x1b") + letter;
}

// A row as script_console::row shows it: text from a column, trailing spaces cut.
std::string row_with(int column, std::string text) {
    // Column 1 puts nothing in front, column 11 ten spaces.
    text.insert(0, static_cast<std::size_t>(column - 1), ' ');
    // For a text that is empty or all spaces, find_last_not_of gives npos, and npos + 1 wraps to
    // 0, so the whole row is erased. The cases that end with an empty line rely on this, since the
    // padding in front must go too.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The same keys run twice for each case, because no single run can show everything: Enter moves
// the cursor to the end of the line, while without Enter read_line reports no line.
TEST(LineEditing, KeysEditAtTheCursor) {
    // For the first case "abc" leaves the cursor at column 14, two Lefts take it to 12, and the X
    // goes in there and pushes it to 13. Literals are split after an escape such as \x01 when a
    // letter from a to f follows, since that letter would otherwise be read as another hex digit
    // of the escape.
    const struct {
        const char* what;
        std::string keys;
        std::string stored;
        int cursor_before_enter;  // column, the echo starting at column 11
    } cases[] = {
        {"Left, then insert", "abc" + left + left + "X", "aXbc", 13},
        {"Ctrl-B and Ctrl-F", "abc\x02\x02\x06X", "abXc", 14},
        {"Home and End", "bc" + home + "a" + end + "d", "abcd", 15},
        {"Ctrl-A and Ctrl-E",
         "bc\x01"
         "a\x05"
         "d",
         "abcd", 15},
        {"Left stops at the start, Right at the end", "ab" + home + left + "x" + end + right + "y",
         "xaby", 15},
        {"Delete takes the character under the cursor", "abc" + home + del, "bc", 11},
        {"Delete at the end does nothing", "abc" + del, "abc", 14},
        {"Backspace takes the one before", "abc" + left + "\x7f", "ac", 12},
        {"Backspace at the start does nothing", "abc" + home + "\x7f", "abc", 11},
        {"Ctrl-K cuts to the end", "abcdef" + left + left + left + "\x0b", "abc", 14},
        {"Ctrl-U cuts to the start", "abcdef" + left + left + "\x15", "ef", 11},
        {"Ctrl-W takes the word before the cursor", "one two  three\x17", "one two  ", 20},
        {"Ctrl-W takes the spaces after the word too", "one two  \x17", "one ", 15},
        {"Ctrl-W twice empties two words", "one two\x17\x17", "", 11},
        {"Ctrl-W inside a word takes its start", "one two" + left + left + "\x17", "one wo", 15},
        {"Ctrl-C edits nothing",
         "ab\x03"
         "c",
         "abc", 14},
        {"Escape clears the line", "abc" + left + escape, "", 11},
        {"Alt-B goes back a word", "one two" + alt('b') + "X", "one Xtwo", 16},
        {"Alt-B twice goes back two", "one two" + alt('b') + alt('b') + "X", "Xone two", 12},
        {"Alt-B passes what is no letter or digit", "one.two.." + alt('b') + "X", "one.Xtwo..", 16},
        {"Ctrl-Left goes back a word", "one two" + ctrl_left + "X", "one Xtwo", 16},
        {"Alt-F goes to the end of the next word", "one two" + home + alt('f') + "X", "oneX two",
         15},
        {"Ctrl-Right twice", "one two" + home + ctrl_right + ctrl_right + "X", "one twoX", 19},
        {"Alt-F from between words", "a  b" + home + right + alt('f') + "X", "a  bX", 16},
        {"Alt-F at the end stays", "ab" + alt('f') + "X", "abX", 14},
        {"Alt-D cuts the next word", "one two three" + home + alt('d'), " two three", 11},
        {"Alt-D inside a word cuts its rest", "one two" + home + right + alt('d'), "o two", 12},
        {"Alt-Backspace cuts the word before", "one two" + alt_backspace, "one ", 15},
        {"Alt-Backspace stops at punctuation", "path/to/file" + alt_backspace, "path/to/", 19},
        {"Ctrl-W goes back to a space", "cp path/to/file" + ctrl_w, "cp ", 14},
        {"Ctrl-Y puts back what Ctrl-K cut", "abcdef" + left + left + left + "\x0b" + home + ctrl_y,
         "defabc", 14},
        {"Ctrl-Y puts back what Ctrl-U cut",
         "abc def\x15"
         "x" +
             ctrl_y,
         "xabc def", 19},
        {"Ctrl-Y puts back what Ctrl-W cut", "one two" + ctrl_w + home + ctrl_y, "twoone ", 14},
        {"Ctrl-Y puts back what Alt-D cut", "one two" + home + alt('d') + end + ctrl_y, " twoone",
         18},
        {"kills in a row make one text, backward",
         "one two three" + alt_backspace + alt_backspace + home + ctrl_y, "two threeone ", 20},
        {"kills in a row make one text, forward",
         "one two three" + home + alt('d') + alt('d') + end + ctrl_y, " threeone two", 24},
        {"a key between kills starts a new text", "ab cd" + ctrl_w + "x" + ctrl_w + ctrl_y, "ab x",
         15},
        {"Ctrl-Y yanks as often as asked", "ab" + ctrl_w + ctrl_y + ctrl_y, "abab", 15},
        {"Ctrl-Y with nothing cut does nothing", "ab" + ctrl_y, "ab", 13},
        {"a kill with nothing to cut keeps what was cut", "ab" + ctrl_w + "x\x0b" + ctrl_y, "xab",
         14},
        {"Ctrl-T swaps the two before the cursor at the end", "ab" + ctrl_t, "ba", 13},
        {"Ctrl-T swaps around the cursor and moves on", "abc" + left + ctrl_t, "acb", 14},
        {"Ctrl-T at the start does nothing", "abc" + home + ctrl_t, "abc", 11},
        {"Ctrl-T with one character does nothing", "a" + ctrl_t, "a", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without Enter the input ends with the line still being edited:
        // the cursor stands where the keys left it.
        {
            // The inner block ends this console before the second run makes its own, so the
            // unfinished line and its unread state do not reach into the run with Enter.
            script_console con;
            con.type(c.keys);
            move_cursor(11, 4);
            char buffer[20] = "old";
            // The script runs out before any Enter, so read_line gives false, yet the echo and the
            // cursor stay on the screen to be looked at.
            EXPECT_FALSE(read_line(buffer, sizeof buffer));
            EXPECT_EQ(con.row(4), row_with(11, c.stored));
            EXPECT_EQ(console_grid().cursor_column, c.cursor_before_enter);
            EXPECT_EQ(console_grid().cursor_row, 4);
        }
        script_console con;
        con.type(c.keys).type("\x1b[999~").type("\r");  // an unknown key edits nothing either
        // A colour set before the prompt lets the loop below check that cells rewritten by
        // inserting, deleting or yanking still carry the prompt's colour, not just those typed in
        // order.
        set_text_colour(colour_yellow);
        move_cursor(11, 4);
        char buffer[20];
        // The buffer has no starting value, so a failed read must stop the test here, before the
        // buffer is compared.
        ASSERT_TRUE(read_line(buffer, sizeof buffer));
        EXPECT_EQ(std::string(buffer), c.stored);
        EXPECT_EQ(con.row(4), row_with(11, c.stored));
        for (int column = 11; column < 11 + static_cast<int>(c.stored.size()); ++column)
            EXPECT_EQ(console_grid().at(column, 4).fg, colour_yellow) << column;
        // Enter leaves the cursor after the line, wherever it was.
        EXPECT_EQ(console_grid().cursor_column, 11 + static_cast<int>(c.stored.size()));
    }
}

// Two limits hold at once, and the nearer one decides. A capacity of 5 means four characters and
// the terminating zero. On the screen, five characters from column 75 fill columns 75 to 79 and a
// sixth is refused, though the capacity of 40 would take it.
TEST(LineEditing, InsertingInsideTheLineKeepsTheCapacityAndTheScreensRoom) {
    // A refused key rings once, so "xy" typed into a full buffer gives two bells, but a yank cut
    // short rings once however much it drops. With "xyz" in a buffer for four, yanking "abcd" adds
    // just the "a"; at column 75, "de" leaves room for three of the four.
    const struct {
        const char* what;
        int column, row, capacity;
        std::string keys;
        std::string stored;
        int bells;
    } cases[] = {
        {"the buffer is full", 1, 3, 5, "abcd" + home + "xy", "abcd", 2},
        {"the screen is full", 75, 25, 40, "abcde" + home + "x", "abcde", 1},
        {"room made by a deletion is room again", 1, 3, 5, "abcd" + home + del + "x", "xbcd", 0},
        {"a yank takes what fits, with the bell", 1, 3, 5, "abcd" + home + "\x0bxyz" + ctrl_y,
         "xyza", 1},
        {"a yank at the screen's end", 75, 25, 40, "abcd" + ctrl_w + "de" + ctrl_y, "deabc", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        script_console con;
        con.type(c.keys).type("\r");
        move_cursor(c.column, c.row);
        // The array must be at least as large as the largest capacity among the cases, which is 40
        // now, because read_line is told the case's capacity and not the array's size.
        char buffer[40];
        ASSERT_TRUE(read_line(buffer, c.capacity));
        EXPECT_EQ(std::string(buffer), c.stored);
        EXPECT_EQ(con.row(c.row), row_with(c.column, c.stored));
        EXPECT_EQ(con.bells(), c.bells);
    }
}

// ---- History --------------------------------------------------------------

// Reads one line of kind after keys and returns it.
std::string line_after(script_console& con, const std::string& keys, line_kind kind,
                       int capacity = 40) {
    // The keys are queued before the read starts, and Enter is added here, so callers pass the
    // keys without it. The console is the caller's, which lets several lines in a row share one
    // history.
    con.type(keys).type("\r");
    // Every line is read on row 10, so the echo of the one before is blanked first; otherwise its
    // tail would show up when a test compares the row. Forty cells cover the longest echo, 39
    // characters. The cursor then has to go back to column 1 for the prompt.
    move_cursor(1, 10);
    write_text("%s", std::string(40, ' '));
    move_cursor(1, 10);
    // The buffer starts empty because the check below does not stop the function when the read
    // fails, and the return then still needs a terminated string. An ASSERT cannot be used in a
    // function that returns a value.
    char buffer[40] = "";
    EXPECT_TRUE(read_line(buffer, capacity, kind));
    return buffer;
}

// The cases count on a new console starting without history. Were lines carried over from case to
// case, four Ups would not end at "one", and the prompt for answers could not be relied on to have
// nothing to recall.
TEST(LineHistory, UpAndDownRecallTheLinesOfTheSameKindOfPrompt) {
    const struct {
        const char* what;
        std::string keys;
        line_kind kind;
        std::string stored;
    } cases[] = {
        {"Up gives the newest", up, line_kind::command, "two"},
        {"Up twice the one before", up + up, line_kind::command, "one"},
        {"Up stops at the oldest", up + up + up + up, line_kind::command, "one"},
        {"Down goes back to newer", up + up + down, line_kind::command, "two"},
        {"Down past the newest gives back the typed line", "dr" + up + up + down + down,
         line_kind::command, "dr"},
        {"Down with nothing recalled does nothing", "dr" + down, line_kind::command, "dr"},
        {"a recalled line can be edited", up + left + "X", line_kind::command, "twXo"},
        {"names have a history of their own", up + up, line_kind::name, "car"},
        {"answers have none yet", up, line_kind::answer, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        script_console con;
        // The expected lines also prove what is not stored. If the repeated "two" were kept, Up
        // twice would give "two" again instead of "one"; if the empty line were kept, the first Up
        // would give an empty line instead of "two".
        line_after(con, "one", line_kind::command);
        line_after(con, "two", line_kind::command);
        line_after(con, "two", line_kind::command);  // a repeat is kept once
        line_after(con, "", line_kind::command);     // an empty line is not kept
        line_after(con, "car", line_kind::name);
        EXPECT_EQ(line_after(con, c.keys, c.kind), c.stored);
        EXPECT_EQ(con.row(10), c.stored);
        // The recalled text replaces the line on the screen, and the cursor ends behind it, also
        // where the X was put in before the last letter.
        EXPECT_EQ(console_grid().cursor_column, 1 + static_cast<int>(c.stored.size()));
    }
}

TEST(LineHistory, ARecalledLineKeepsToThisPromptsCapacityAndBlanksWhatItCovers) {
    script_console con;
    // The longer line comes first so that going up twice shows it and Down then draws the shorter
    // one over it.
    line_after(con, "a longer line", line_kind::answer);
    line_after(con, "short", line_kind::answer);
    // The shorter line shown over the longer one leaves no trace of it.
    EXPECT_EQ(line_after(con, up + up + down, line_kind::answer), "short");
    EXPECT_EQ(con.row(10), "short");
    // The read above entered "short" again, which as a repeat adds nothing, so the second Up still
    // reaches the longer line. A capacity of 7 leaves six characters: "short" fits silently, and
    // "a longer line" is cut to "a long" with one bell.
    EXPECT_EQ(line_after(con, up + up, line_kind::answer, 7), "a long");
    EXPECT_EQ(con.row(10), "a long");
    EXPECT_EQ(con.bells(), 1);
}

TEST(LineHistory, APromptWithoutAKindHasNoHistory) {
    script_console con;
    line_after(con, "one", line_kind::command);
    con.type(up).type("x\r");
    // Ten cells have room for "onex", so a line recalled by mistake would show in the result and
    // not be hidden by the capacity.
    char buffer[10];
    ASSERT_TRUE(read_line(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "x");
}

TEST(LineHistory, KeepsTheNewestLinesWhenItsMemoryIsFull) {
    line_history history;
    for (int i = 0; i < line_history::max_lines + 5; ++i)
        history.add("line " + std::to_string(i));
    ASSERT_EQ(history.count(), line_history::max_lines);
    EXPECT_EQ(history.line(0), "line " + std::to_string(line_history::max_lines + 4));
    EXPECT_EQ(history.line(line_history::max_lines - 1), "line 5");

    // One character more than a third of the memory means that two such lines fit and three never
    // do. Adding the four leaves those ending in w and z, and since lines are dropped from the
    // oldest on, all the short lines from above are gone as well.
    const std::string big(line_history::max_bytes / 3, 'b');
    for (const char c : std::string("xyzw"))
        history.add(big + c);
    ASSERT_EQ(history.count(), 2);
    EXPECT_EQ(history.line(0), big + 'w');
    EXPECT_EQ(history.line(1), big + 'z');
    // A line that can never fit is refused before anything is dropped for it; the two lines
    // already kept must survive.
    history.add(std::string(line_history::max_bytes + 1, 'c'));  // larger than the memory
    EXPECT_EQ(history.count(), 2);
}

// Many lines of many lengths, round and round the history's memory: it
// keeps exactly the newest lines that the limits of lines and bytes allow.
TEST(LineHistory, KeepsTheSameLinesAsAListWithItsLimitsWould) {
    // The deque is a plain model of the history: the newest line is at the back, and bytes is the
    // sum of the lengths of the lines in it. It does not model the refusal of an oversized line,
    // so max_bytes must be at least 9004, the longest line that can come up here.
    line_history history;
    std::deque<std::string> kept;
    std::size_t bytes = 0;
    unsigned seed = 7;
    for (int i = 0; i < 3000; ++i) {
        // A fixed seed makes every run the same, so a failure can be repeated by its number. The
        // unsigned product wraps by definition, and the shift below takes the upper bits because
        // the low bits of such a generator repeat quickly.
        seed = seed * 1103515245u + 12345u;
        // Lengths are 1 to 300, and 1 to 9000 for every seventh line, so that now the limit of
        // lines and now the limit of bytes can be the one that drops lines.
        const std::size_t length = 1 + (seed >> 16) % (i % 7 == 0 ? 9000 : 300);
        // The number in front makes every line different from the one before, so the rule that a
        // repeat is kept once never comes into play.
        const std::string line =
            std::to_string(i) + std::string(length, static_cast<char>('a' + i % 26));
        history.add(line);
        // Room is made before the line goes in, oldest first, until both limits allow one more. A
        // single long line can push out many short ones, hence a loop and not a single test.
        while (kept.size() == line_history::max_lines ||
               (!kept.empty() && bytes + line.size() > line_history::max_bytes)) {
            // The length has to be taken off before the pop, while the line still exists.
            bytes -= kept.front().size();
            kept.pop_front();
        }
        kept.push_back(line);
        bytes += line.size();
        ASSERT_EQ(history.count(), static_cast<int>(kept.size())) << i;
        // Everything is compared after every add, not just at the end, so a line damaged when the
        // memory wraps round is caught at the add that did it. Age counts from the newest, the
        // deque from the oldest, hence the reversed index.
        for (int age = 0; age < history.count(); ++age)
            ASSERT_EQ(history.line(age), kept[kept.size() - 1 - static_cast<std::size_t>(age)])
                << i << " age " << age;
    }
}

// ---- Completion -----------------------------------------------------------

// Names from a list, as a directory would give them.
class listed_names final : public name_source {
  public:
    explicit listed_names(std::vector<std::string> names) : names_(std::move(names)) {}
    // Every match is handed over in the order of the list, without regard to how many the
    // name_list can keep; the test with an overfull list depends on this. An empty prefix matches
    // all names.
    void find_names(std::string_view prefix, name_list& found) const override {
        for (const std::string& name : names_) {
            if (std::string_view(name).starts_with(prefix)) found.add(name);
        }
    }

  private:
    std::vector<std::string> names_;
};

TEST(Completion, TabAddsWhatTheCandidatesShare) {
    const listed_names names({"cars", "cart", "dog", "docs/", "zebra"});
    // The capacity includes the terminating zero, so "zebra" needs 6. In a field of 4, "dog" fits
    // and "docs/" does not, which leaves one candidate and no bell. For "c" neither name fits, and
    // the shared "car" is not added although it would fit. What counts as the prefix ends at the
    // cursor, so "z.txt" with the cursor after the z completes to "zebra.txt".
    const struct {
        const char* what;
        std::string keys;
        int capacity;
        std::string stored;
        int bells;
    } cases[] = {
        {"one candidate: the whole name", "z\t", 24, "zebra", 0},
        {"several: their common start, and the bell", "c\t", 24, "car", 1},
        {"a second Tab adds nothing more", "c\t\t", 24, "car", 1},
        {"no candidate: the bell", "x\t", 24, "x", 1},
        {"a directory, then on inside it", "doc\t", 24, "docs/", 0},
        {"at the cursor, the rest of the line kept", "z.txt" + home + "\x06\t", 24, "zebra.txt", 0},
        {"a name the field cannot hold: the bell, nothing added", "z\t", 4, "z", 1},
        {"a shared start that fits, though no name does: the bell", "c\t", 4, "c", 1},
        {"only the names that fit count", "do\t", 4, "dog", 0},
        {"a shared start that does not fit", "c\t", 3, "c", 1},
        {"a name that just fits", "z\t", 6, "zebra", 0},
        {"a complete name: nothing to add", "dog\t", 24, "dog", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        script_console con;
        con.type(c.keys).type("\r");
        move_cursor(1, 5);
        char buffer[24];
        ASSERT_TRUE(read_line(buffer, c.capacity, names));
        EXPECT_EQ(std::string(buffer), c.stored);
        EXPECT_EQ(con.row(5), c.stored);
        // A second Tab on the same candidates does not ring again, so "c" with two Tabs still
        // counts one bell.
        EXPECT_EQ(con.bells(), c.bells);
    }
}

// More candidates than the list keeps: the ones left out still limit what
// Tab adds, wherever the directory happens to list them.
TEST(Completion, NamesLeftOutOfAFullListStillLimitWhatTabAdds) {
    // These fill the list exactly, so the odd name makes one too many. They share at least "abc",
    // and just "ab" with the odd one, so a result longer than "ab" would mean that the name left
    // out was forgotten.
    std::vector<std::string> many;
    for (int i = 0; i < name_list::max_names; ++i)
        many.push_back("abc" + std::to_string(1000 + i));
    for (const bool odd_one_last : {true, false}) {
        SCOPED_TRACE(odd_one_last ? "the odd name left out" : "the odd name kept");
        std::vector<std::string> listed = many;
        // At the end, the odd name meets a list that is already full; at the beginning it is kept
        // and one of the others is left out. The copy in listed keeps the two runs apart.
        listed.insert(odd_one_last ? listed.end() : listed.begin(), "ab-odd");
        const listed_names names(listed);
        script_console con;
        con.type("a\t\r");
        move_cursor(1, 5);
        char buffer[24];
        ASSERT_TRUE(read_line(buffer, sizeof buffer, names));
        EXPECT_EQ(std::string(buffer), "ab");
    }
}

// The tests that drive a line_editor on a grid of their own have no console to ask, so this reads
// their grid by the same rules as con.row.
std::string row_text(const screen_grid& grid, int row) {
    return script_console::row(grid, row);
}

// With 30 letters and a digit, a name takes 31 cells and two more as a gap. A third name would end
// at column 97, so the three names need two rows.
TEST(Completion, ASecondTabListsTheCandidatesOnBlankRowsUntilTheNextKey) {
    const std::string a(30, 'a');
    const listed_names names({a + "1", a + "2", a + "3"});
    const std::string listed_row = a + "1" + std::string(2, ' ') + a + "2";
    const struct {
        const char* what;
        int prompt_row;
        // In the first case row 7 is in use, so the listing goes to 6 and 8. In the second there
        // is no row below 25, and 24 and 23 are taken, so it goes to 21 and 22, still read from
        // top to bottom.
        std::vector<int> text_rows;  // rows that hold something
        std::vector<int> listing_rows;
    } cases[] = {
        {"below the line, passing a row in use", 5, {3, 7, 24}, {6, 8}},
        {"above it when nothing below is blank", 25, {3, 23, 24}, {21, 22}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        screen_grid grid;
        for (const int row : c.text_rows) {
            grid_move(grid, 3, row);
            grid_put(grid, 'T');
        }
        // The colour changes after the T cells are drawn, so the check further down can tell that
        // the listing takes the colour in force when it is shown.
        grid.fg = colour_white;
        // The copy must be taken before the editor touches the grid; it is what the screen is
        // compared with once the listing has gone.
        const auto before = std::make_unique<screen_grid>(grid);
        grid_move(grid, 1, c.prompt_row);
        const auto editor = std::make_unique<line_editor>();
        editor->start(grid, 40, nullptr, &names);
        // The first Tab completes "a" to the 30 shared letters, which puts the cursor at column
        // 31, and the second shows the listing. int{'a'} gives the braced list a single type,
        // which the loop needs.
        for (const int key : {int{'a'}, key_tab, key_tab})
            editor->feed(key);
        EXPECT_EQ(std::string(editor->text()), a);
        EXPECT_EQ(row_text(grid, c.listing_rows[0]), listed_row);
        EXPECT_EQ(row_text(grid, c.listing_rows[1]), a + "3");
        EXPECT_EQ(grid.at(1, c.listing_rows[0]).fg, colour_white);
        for (const int row : c.text_rows)
            EXPECT_EQ(row_text(grid, row), "  T") << row;
        EXPECT_EQ(grid.cursor_row, c.prompt_row);
        EXPECT_EQ(grid.cursor_column, 31);
        // The next key puts every row back as it was, and then acts.
        editor->feed('2');
        EXPECT_EQ(std::string(editor->text()), a + "2");
        // The prompt's own row is left out, as it now holds the text typed and completed.
        // Everywhere else each cell must match, the T rows as well as the rows the listing had
        // used.
        for (int row = 1; row <= screen_rows; ++row) {
            if (row == c.prompt_row) continue;
            for (int column = 1; column <= screen_columns; ++column)
                ASSERT_EQ(grid.at(column, row), before->at(column, row)) << column << "," << row;
        }
    }
}

// Names too long for the field, with what follows the cursor, are never
// listed: no Tab could complete them.
TEST(Completion, ASecondTabListsOnlyTheNamesThatFit) {
    const listed_names names({"note", "notes", "nothing-that-fits", "now"});
    // Columns are as wide as the longest name listed plus two: 19 cells with the 17 letters of
    // "nothing-that-fits", 7 when "notes" is the longest, 6 for "note". A character after the
    // cursor takes room too, so in a field for five "nox" leaves four before the x, and "notes" is
    // out.
    const struct {
        const char* what;
        std::string keys;
        int capacity;
        std::string text;
        std::string listed;  // row 6
        int bells;
    } cases[] = {
        {"room for all", "no\t\t", 24, "no",
         "note" + std::string(15, ' ') + "notes" + std::string(14, ' ') + "nothing-that-fits  now",
         1},
        {"room for five characters", "no\t\t", 6, "no", "note   notes  now", 1},
        {"room for five, one after the cursor", "nox\x02\t\t", 6, "nox", "note  now", 1},
        {"room for three: the one name that fits is completed", "no\t\t", 4, "now", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        screen_grid grid;
        grid_move(grid, 1, 5);
        const auto editor = std::make_unique<line_editor>();
        editor->start(grid, c.capacity, nullptr, &names);
        // The cast keeps a byte above 0x7f from turning into a negative key where char is signed.
        // The bytes go straight to the editor, so the keys here are ones that a single byte stands
        // for, such as 0x02 for Ctrl-B.
        for (const char key : c.keys)
            editor->feed(static_cast<unsigned char>(key));
        EXPECT_EQ(std::string(editor->text()), c.text);
        EXPECT_EQ(row_text(grid, 6), c.listed);
        EXPECT_EQ(grid.pending_bells, c.bells);
    }
}

TEST(Completion, TheListingGoesWhenTheLineEnds) {
    const listed_names names({"one", "other"});
    // With no ending the script runs out while the listing is still up. read_line then gives
    // false, but row 6 must be blank all the same, as after Enter.
    for (const std::string ending : {"\r", ""}) {
        SCOPED_TRACE(ending.empty() ? "end of input" : "Enter");
        script_console con;
        con.type("o\t\t" + ending);
        move_cursor(1, 5);
        char buffer[10];
        EXPECT_EQ(read_line(buffer, sizeof buffer, names), !ending.empty());
        EXPECT_EQ(con.row(5), "o");
        EXPECT_EQ(con.row(6), "");
    }
}

TEST(Completion, AListingThatCannotShowEveryNameSoundsTheBell) {
    std::vector<std::string> many;
    for (int i = 0; i < 200; ++i)
        many.push_back("name" + std::to_string(1000 + i));
    const listed_names names(many);
    screen_grid grid;
    // Starting on row 22 leaves three rows below for the listing, room for 24 of the 200 names.
    grid_move(grid, 1, 22);
    const auto editor = std::make_unique<line_editor>();
    editor->start(grid, 40, nullptr, &names);
    for (const int key : {int{'n'}, key_tab, key_tab})
        editor->feed(key);
    // Rows 23 to 25, eight names of ten cells to a row.
    EXPECT_EQ(row_text(grid, 23).substr(0, 18), "name1000  name1001");
    // The last of the eight cells on the row starts at column 71, and the 24th name, number 1023,
    // stands there.
    EXPECT_EQ(row_text(grid, 25).substr(70), "name1023");
    // One bell is for the first Tab, which finds several candidates, and the other for the listing
    // that had to leave names out.
    EXPECT_EQ(grid.pending_bells, 2);
}

}  // namespace
}  // namespace mq

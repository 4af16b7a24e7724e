// Loading a program file into line slots: the slot rule, text mode, the
// count of reads, the table's end and read errors, from memory and from files.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "quil/program_file.h"
#include "tests/runner/runner_fixture.h"

namespace mq::quil {
namespace {

namespace fs = runner::fs;

// Runs load_program_lines over bytes in memory and over the same bytes in a file, and compares the
// outcome, the slots and next_line with expected values. Two helpers hide the kind of source and
// hand back a loaded_table, while the tests that need a guarded or a very large table call the
// loader directly. Text goes in from slot 1, and next_line ends one above the number of reads,
// counting a last read that finds nothing.
constexpr std::int32_t table_slots = 8;

struct loaded_table {
    load_outcome outcome;
    std::int32_t next_line = 0;
    // Zeroed, so a slot the loader never reaches compares equal to an empty string.
    char slots[table_slots][line_slot_size] = {};
};

loaded_table load_from_memory(const std::string& bytes, std::int32_t slot_count = table_slots) {
    loaded_table table;
    memory_source source(bytes.data(), bytes.size());
    table.outcome = load_program_lines(source, table.slots, slot_count, table.next_line);
    return table;
}

loaded_table load_from_file(const fs::path& path, std::int32_t slot_count = table_slots) {
    loaded_table table;
    const int descriptor = open(path.c_str(), O_RDONLY);
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_GE(descriptor, 0) << path;
    descriptor_source source(descriptor);
    table.outcome = load_program_lines(source, table.slots, slot_count, table.next_line);
    close(descriptor);
    return table;
}

class ProgramLoad : public runner::InTempDirectory {
  protected:
    // Hides the two-argument base version. The path is relative and the name is fixed, so it holds
    // only in the test's own directory, and the next call reuses the same file.
    static fs::path write_file(const std::string& bytes) {
        InTempDirectory::write_file("P.MQP", bytes);
        return "P.MQP";
    }
};

// With its newline this makes 39 characters, the most one slot takes; x39 fills the slot alone and
// pushes its newline into the next.
const std::string x38(38, 'x');
const std::string x39(39, 'x');

struct slot_case {
    const char* what;
    std::string bytes;
    std::vector<std::string> slots;  // slots 1, 2, ...; the rest stay empty
    std::int32_t next_line;
};

// A read that meets the end of the data inside a line is the last one: "CLS\nEND" takes two reads
// and gives 3. After a newline or a full slot the end is not yet known, so one more read finds
// nothing: "CLS\nPAUSE\n" takes three and gives 4, and 39 characters alone take two and give 3.
const slot_case slot_cases[] = {
    {"lines ending in CR LF", "CLS\r\nPAUSE\r\n", {"CLS\n", "PAUSE\n"}, 4},
    {"lines ending in LF", "CLS\nPAUSE\n", {"CLS\n", "PAUSE\n"}, 4},
    {"a last line without a line end", "CLS\nEND", {"CLS\n", "END"}, 3},
    {"an empty file", "", {}, 2},
    {"empty lines", "\r\n\n", {"\n", "\n"}, 4},
    {"every CR dropped, even inside a line", "C\rLS\r\r\n\r", {"CLS\n"}, 3},
    {"38 characters arrive whole", x38 + "\r\n", {x38 + "\n"}, 3},
    {"39 characters leave the newline alone", x39 + "\r\nEND\r\n", {x39, "\n", "END\n"}, 5},
    {"a long line split by 39", x39 + x39 + "ab\n", {x39, x39, "ab\n"}, 5},
    {"39 characters and the end of the data", x39, {x39}, 3},
    {"Ctrl-Z ends the data", "CLS\r\n\x1aPRINT\r\nhidden\r\n", {"CLS\n"}, 3},
    {"Ctrl-Z inside a line", "PRI\x1aNT\n", {"PRI"}, 2},
    {"bytes above 127 kept", "caf\x82\n", {"caf\x82\n"}, 3},
};

TEST_F(ProgramLoad, FillsSlotsByTheLineRuleFromMemoryAndFromAFile) {
    for (const slot_case& c : slot_cases) {
        const fs::path path = write_file(c.bytes);
        for (const bool from_file : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (from_file ? " (file)" : " (memory)"));
            const loaded_table table = from_file ? load_from_file(path) : load_from_memory(c.bytes);
            EXPECT_EQ(table.outcome, load_outcome::loaded);
            EXPECT_EQ(table.next_line, c.next_line);
            EXPECT_STREQ(table.slots[0], "");
            // Goes on past the expected lines, so text left in a later slot fails too.
            for (std::int32_t slot = 1; slot < table_slots; ++slot) {
                const std::size_t index = static_cast<std::size_t>(slot - 1);
                const std::string want = index < c.slots.size() ? c.slots[index] : "";
                EXPECT_EQ(table.slots[slot], want) << "slot " << slot;
            }
        }
    }
}

// A table of three slots holds two lines; the read that finds nothing after
// them needs no slot, but a third line does.
TEST_F(ProgramLoad, RefusesDataThatNeedsASlotPastTheTable) {
    // Slot 0 holds no line, which leaves slots 1 and 2. 39 characters and a newline just fit, as
    // the newline takes slot 2; with "a" in front, that newline would need slot 3.
    const struct {
        std::string bytes;
        load_outcome outcome;
        std::int32_t next_line;  // when loaded
    } cases[] = {
        {"a\nb\n", load_outcome::loaded, 4},
        {"a\nb", load_outcome::loaded, 3},
        {"a\nb\n\r\r", load_outcome::loaded, 4},
        {"a\nb\n\x1a"
         "c\n",
         load_outcome::loaded, 4},
        {x39 + "\n", load_outcome::loaded, 4},
        {"a\nb\nc", load_outcome::too_long, 0},
        {"a\n" + x39 + "\n", load_outcome::too_long, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        struct {
            char slots[3][line_slot_size];
            // Lies right behind the slots, as char arrays need no padding, so a write into a
            // fourth slot would change the '#' bytes.
            char guard[line_slot_size];
        } area;
        std::memset(&area, 0, sizeof area);
        std::memset(area.guard, '#', sizeof area.guard);
        std::int32_t next_line = 0;
        memory_source source(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(load_program_lines(source, area.slots, 3, next_line), c.outcome);
        EXPECT_EQ(std::string(area.guard, sizeof area.guard), std::string(line_slot_size, '#'));
        // For too_long the 0 in the table is only a filler and is not compared.
        if (c.outcome == load_outcome::loaded) {
            EXPECT_EQ(next_line, c.next_line);
        }
    }
}

TEST_F(ProgramLoad, ReportsAReadThatFails) {
    // A directory opens for reading, but reading it fails.
    const loaded_table table = load_from_file(fs::current_path());
    EXPECT_EQ(table.outcome, load_outcome::read_failed);
    // The failed read counts as well: one read, so 2.
    EXPECT_EQ(table.next_line, 2);
}

TEST_F(ProgramLoad, ReadsLinesAcrossTheFileBlocks) {
    // 5,000 lines of 7 bytes cross many read blocks at every offset of a line.
    std::string bytes;
    for (int i = 0; i < 5000; ++i)
        bytes.append("L").append(std::to_string(10000 + i)).append("\n");
    const fs::path path = write_file(bytes);
    // Slot 0, 5,000 lines and one spare. The 5,001st read finds nothing, which makes next_line
    // 5002.
    static char slots[5002][line_slot_size];
    std::int32_t next_line = 0;
    const int descriptor = open(path.c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    descriptor_source source(descriptor);
    EXPECT_EQ(load_program_lines(source, slots, 5002, next_line), load_outcome::loaded);
    close(descriptor);
    EXPECT_EQ(next_line, 5002);
    for (int i = 0; i < 5000; ++i) {
        // Stops at the first wrong line, since one slip would shift all the lines after it.
        ASSERT_EQ(slots[i + 1], std::string("L").append(std::to_string(10000 + i)).append("\n"))
            << "line " << i + 1;
    }
}

}  // namespace
}  // namespace mq::quil

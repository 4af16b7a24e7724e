// The program file: the one format the editor writes and the runner reads.
// One program line per text line, each ending in CR LF; no header, no count,
// no trailer. Several saves to one name follow each other whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "toolkit/text_input.h"

namespace mq::quil {

inline constexpr char program_extension[] = ".MQP";
// The longest line that a reader's 40-byte slot takes whole with its newline.
inline constexpr int max_line_length = 38;
// A slot: at most 39 bytes and a terminating zero.
inline constexpr int line_slot_size = 40;

// Keywords and answers are compared after upper-casing the letters a to z
// only; every other byte stays as it is.
constexpr char upper_case(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// ---- Statements -----------------------------------------------------------

// A statement as the editor stores and lists it: the keyword alone on its
// line, then its argument lines; the meaning the statement page shows beside
// the keyword, and beside each argument line ("" where it shows none).
struct statement_kind {
    const char* keyword;
    const char* meaning;
    int arguments;
    const char* argument_meanings[3];
};

// In the order a typed keyword is compared with them.
inline constexpr statement_kind statement_kinds[] = {
    {"CLS", "Clear screen", 0, {}},
    {"END", "End the program", 0, {}},
    {"PRINT", "Display the following message:", 1, {""}},
    {"ASK", "Ask the following questions:", 1, {""}},
    {"PAUSE", "Wait for the user to press a key", 0, {}},
    {"IF", "The answer to the question is = to:", 3, {"IF FALSE THEN", "IF TRUE THEN ", ""}},
    {"CONCLUSIONS", "Display conclusions reached so far", 0, {}},
};

// The statement whose keyword is exactly text; nullptr for any other text.
constexpr const statement_kind* find_statement_kind(std::string_view text) {
    for (const statement_kind& kind : statement_kinds) {
        // Letter by letter up to the keyword's end, so that most lines, which
        // are no keyword, are told apart at their first letter.
        std::size_t i = 0;
        while (i < text.size() && kind.keyword[i] != '\0' && kind.keyword[i] == text[i])
            ++i;
        if (i == text.size() && kind.keyword[i] == '\0') return &kind;
    }
    return nullptr;
}

// The editor's grammar over a program's lines, the one statement walk of the
// suite: each keyword line is followed by the argument lines its keyword
// calls for; any other line stands alone. kind_of(i) names the statement
// whose keyword line line i is (nullptr for any other line); visit(i, kind,
// argument) is called for each of the count lines in order, with argument 0
// for a line that begins a statement or stands alone, and n for the n-th
// argument line of kind. The runner itself follows no such walk: this is how
// the editor wrote the program, for listing it and for naming statements.
template <class KindOf, class Visit>
void walk_statements(std::size_t count, KindOf kind_of, Visit visit) {
    const statement_kind* kind = nullptr;
    int argument = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (kind != nullptr && argument < kind->arguments) {
            visit(i, kind, ++argument);
            continue;
        }
        kind = kind_of(i);
        argument = 0;
        visit(i, kind, 0);
    }
}

// ---- Writing (the editor's SAVE) -----------------------------------------

// The most lines one save writes: the editor's program, slots 1 to 299.
inline constexpr int max_saved_lines = 299;

// Appends lines 1 to next_line - 1 of slots (each at most max_line_length
// characters and a terminator) to the file at path, each line followed by
// CR LF; nothing when next_line is 1 or less. The file is created when
// missing. The lines go in one piece and reach the disk before this returns
// true. On any failure it returns false and leaves the file as it was: cut
// back to its old length, or removed when this call created it.
bool append_program(const char* path, const char (*slots)[line_slot_size], std::int32_t next_line);

// Writes lines 1 to next_line - 1 as append_program would, as a program
// file of its own in the current folder: named STEM.MQP or, while a file has
// that name, STEM-2.MQP, STEM-3.MQP and on, never over a file, and whole or
// not at all. Returns 0 with the name it took in name, or an errno.
int keep_program(const char* stem, const char (*slots)[line_slot_size], std::int32_t next_line,
                 char (&name)[64]);

// ---- Reading (the runner's loader) ----------------------------------------

// The bytes a reader takes as the file's data: those before the first Ctrl-Z.
constexpr std::string_view data_of(std::string_view bytes) {
    return bytes.substr(0, bytes.find(end_of_data));
}

// What loading a program gives.
enum class load_outcome : std::uint8_t {
    loaded,       // every line of the data is in the table
    too_long,     // the data has more lines than the table holds
    read_failed,  // a read failed before the end of the data
};

// Loads a program into slots 1, 2, ... of a table of slot_count slots (slot 0
// is never used), reading as text: every CR byte is dropped and a Ctrl-Z byte
// ends the data. Each read stores bytes up to and including a newline, at most
// 39, then a terminator; a read that finds no data stores nothing, so the
// caller hands over a zeroed table. next_line starts at 1 and counts every
// read, the one that meets the end of the data included: N lines that all end
// in a newline give N + 2, a last line without one N + 1, no data at all 2.
// Data that would need slot slot_count or beyond is too long: it stops there.
load_outcome load_program_lines(mq::byte_source& source, char (*slots)[line_slot_size],
                                std::int32_t slot_count, std::int32_t& next_line);

// The same without a table: what loading into slot_count slots would give,
// and next_line as it would end.
load_outcome count_program_lines(mq::byte_source& source, std::int32_t slot_count,
                                 std::int32_t& next_line);

}  // namespace mq::quil

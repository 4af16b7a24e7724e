// What the tools that drive the consultation engine share: the one table a
// program is loaded into, where each of its slots came from in the file, and
// typed text taken the way the runner's line input takes it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "mq/tools.h"
#include "quil/consultation.h"

namespace mq::tools {

// The consultation the tools load a program into. It is large and
// fixed-size, so there is one, made once.
quil::consultation& loaded_program();

// Says how long the program file about to be loaded is, so that the table
// can be readied for a long one.
void expect_program_bytes(std::size_t file_bytes);

// Loads the program named on the command line into loaded_program(), or
// says why not on err. file is the program file's name.
bool load_named_program(const char* name, std::string& file, std::FILE* err);

// check_program for a program loaded whole into run from bytes.
std::vector<diagnostic> check_loaded_program(std::string_view bytes, quil::consultation& run);

// How a run ends.
enum class run_ending : std::uint8_t { conclusions, past_end, out_of_answers };

// Starts run at its first line and carries it out to its end.
run_ending consult_to_end(quil::consultation& run, quil::consultation_events& events);

// Why no answer can equal the expected answer at slot, as a clause: "it
// holds a NUL byte, which no typed answer holds", "it lies past the end of
// the file"; "" when one can.
const char* never_matched_reason(const quil::consultation& run, std::int32_t slot);

// Where a recorded line stands in the file, for a sentence: "line 7", "the
// rest of line 7" (a slot that goes on with a line cut before it), or "past
// the end of the file".
std::string place_of_line(const quil::consultation& run, std::int32_t slot);

// The file line of a slot; 0 past the end of the file.
std::int32_t line_in_file(const quil::consultation& run, std::int32_t slot);

// A stored line without its newline.
std::string_view text_of(const quil::program_line& line);

// A text without the spaces at its end, which nobody sees on the screen.
std::string_view without_trailing_spaces(std::string_view text);

// A typed line as the runner's line input takes it: UTF-8 decoded, only
// characters with a code page 437 form kept, at most the guide's 40.
std::string answer_from_utf8(std::string_view line);

// A line of a case file: the key, and the value after one space when there
// is one.
std::string case_line(const char* key, std::string_view value);

// The next answer of a file of answers, one a line as mq run reads them:
// UTF-8 decoded to what the runner's line input takes, its line end (LF or
// CR LF) dropped. False at the end of the file. buffer and capacity are the
// caller's, kept from one call to the next as getline keeps them.
bool read_answer_line(std::FILE* in, char*& buffer, std::size_t& capacity, std::string& answer);

// The one way a tool ends its output: what is still buffered for out goes
// out, and a write that failed on the way (a full disk, a closed pipe) is
// said on err as "mq: cannot write WHAT". False when it did not all go out.
bool output_written(std::FILE* out, std::FILE* err, const char* what);
// Writes text to out, then as output_written.
bool write_output(std::FILE* out, std::string_view text, std::FILE* err, const char* what);

// A JSON string of UTF-8 text, appended to out.
void json_utf8(std::string& out, std::string_view utf8);

// A JSON string of a file's name as the system gave it: UTF-8, with U+FFFD
// for each byte that is no UTF-8 character.
void json_name(std::string& out, std::string_view name);

}  // namespace mq::tools

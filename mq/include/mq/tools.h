// mq's tools for program files, run from the command line: check, list,
// edit and run. Each reads a program the way the runner does and reports
// on the streams it is given, so that tests can drive it in-process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mq::tools {

// ---- Program names ----------------------------------------------------

// Makes the file name of a program named on the command line: NAME gets
// ".MQP", and NAME.MQP is taken as it is. A name that is empty or holds a
// slash is refused with a reason (the tools work in the current directory,
// as the runner does).
bool program_file_name(std::string_view typed, std::string& file, std::string& reason);

// ---- Checking -----------------------------------------------------------

struct diagnostic {
    std::int32_t line;  // the file's line, from 1, as the editor numbered it
    std::string message;
    const char* code = "";    // the finding's stable name, as mq-program(5) lists it
    std::int32_t column = 0;  // from 1; 0 where the finding has none
    // What the finding is about, as UTF-8: the question, the expected answer
    // or the line's own text. A finding is acknowledged by it, so that the
    // acknowledgement survives edits that move the line.
    std::string about;
    bool acknowledged = false;  // disabled by its code, or acknowledged by what it is about
};

// Everything in a program file's bytes that the runner would silently act
// on, in line order: faults in the bytes, and what the paths of a run show
// (every path the engine can take, explored through the engine itself).
std::vector<diagnostic> check_program(std::string_view bytes);

// Whether code is the code of a finding, "unused-question" say.
bool is_finding_code(std::string_view code);
// Every finding's code, in the order mq-program(5) lists them.
std::span<const char* const> finding_codes();

// Adds each code of a list such as "unused-question,duplicate-if" to
// codes; false, with the first that is no finding's code in wrong.
bool add_finding_codes(std::string_view list, std::vector<std::string>& codes, std::string& wrong);

// Findings the knowledge engineer has acknowledged: every finding of a
// disabled code, and single findings by code and what they are about.
struct check_settings {
    struct about {
        std::string code;
        std::string text;  // the finding's about, exactly
    };
    std::vector<std::string> disabled;
    std::vector<about> acknowledged;
};

// The settings file's name: lines "disable=CODE[,CODE...]" and
// "acknowledge=CODE:TEXT", '#' beginning a comment line.
inline constexpr char check_settings_name[] = ".mqcheckrc";

// The settings of the program's folder, the current one: its settings
// file, else the nearest in a folder above it; none when there is none. A
// line it cannot take is named on err (when given) and left out.
check_settings find_check_settings(std::FILE* err);

// Marks the findings that settings acknowledge.
void acknowledge(std::vector<diagnostic>& found, const check_settings& settings);

// The findings that the program folder's settings do not acknowledge: what
// mq edit, like mq check, counts as a failed check.
std::vector<diagnostic> unacknowledged(std::vector<diagnostic> found, std::FILE* err);

// Writes diagnostics as "FILE:LINE: warning: MESSAGE [code]" lines, leaving
// out the acknowledged ones.
void write_diagnostics(std::FILE* out, const std::string& file,
                       const std::vector<diagnostic>& found);

// Writes diagnostics as one JSON array of objects with file, line, column
// (null where there is none), severity, code, message, about, and whether
// it is acknowledged; acknowledged ones are listed too.
void write_diagnostics_json(std::FILE* out, const std::string& file,
                            const std::vector<diagnostic>& found);

// ---- Text conversion ----------------------------------------------------

// The text without the spaces and tabs around it.
std::string_view trimmed(std::string_view text);

// Code page 437 bytes as UTF-8: the characters of 0x80 to 0xFF as the
// console shows them, every byte below 0x80 as itself. For the text a user
// edits, where a control byte must come back as the same byte.
std::string cp437_text_to_utf8(std::string_view bytes);

// Code page 437 bytes as UTF-8 the way a cell of the console shows them:
// control bytes too become their glyphs, so that a program's text written
// to a terminal or a pager is only ever text, never a control sequence.
std::string shown_text(std::string_view bytes);

// The same, in double quotes, as the reports show a program's text.
std::string quoted_utf8(std::string_view bytes);

// ---- The subcommands ----------------------------------------------------

struct check_options {
    const char* name = nullptr;
    bool json = false;              // the findings as JSON (write_diagnostics_json)
    const char* disable = nullptr;  // CODE[,CODE...] acknowledged besides the settings file's
};

// mq check: 0 when every finding is acknowledged or there is none, 1 with
// others, 2 when the file cannot be read or a code is unknown.
int check_command(const check_options& options, std::FILE* out, std::FILE* err);
// mq check NAME with the folder's settings, as text.
int check_command(const char* name, std::FILE* out, std::FILE* err);
// The same with the findings as JSON.
int check_command_json(const char* name, std::FILE* out, std::FILE* err);

// mq list NAME: the statement page as text; 0, or 2 when the file cannot be read.
int list_command(const char* name, std::FILE* out, std::FILE* err);

enum class run_format : std::uint8_t { text, json };

struct run_options {
    const char* name = nullptr;
    const char* answers = nullptr;  // a file, "-" or nullptr for standard input
    run_format format = run_format::text;
    bool explain = false;
    bool trace = false;  // show each statement carried out and each line passed over
};

// mq run: 0 when the run reached CONCLUSIONS, 1 when it ended without one or
// ran out of answers, 2 when the program cannot be read or is too long.
int run_command(const run_options& options, std::FILE* in, std::FILE* out, std::FILE* err);

enum class test_format : std::uint8_t { text, tap, junit, json };  // json with mutate only

struct test_options {
    const char* name = nullptr;
    bool coverage = false;  // list the IF branches no case took and the conclusions none recorded
    bool generate = false;  // print a starter case file instead of running one
    test_format format = test_format::text;
    const char* case_name = nullptr;  // run only the case of this name
    bool trace = false;               // show each case's run as mq run --trace does
    bool mutate = false;  // run the cases against small changes of the program instead
};

// mq test: runs the cases of PROGRAM.MQT beside the program. 0 when every
// case passes, 1 when one fails, 2 when a file cannot be read or parsed.
// With mutate: 0 when the cases pass and tell every mutant of the program
// that an answer can tell from it, 1 when one survives or a case fails.
int test_command(const test_options& options, std::FILE* out, std::FILE* err);

// mq test PROGRAM --record CASE: a consultation of the program, its
// questions asked at the terminal (or its answers read from in, one a line,
// when in is no terminal), kept as the case CASE at the end of PROGRAM.MQT.
// 0 when the case was kept, 1 when it was not (declined, or the answers
// ended before the run), 2 when a file cannot be read or written or CASE
// names a case already there, 130 when Ctrl-C stopped it.
int record_command(const char* name, const char* case_name, std::FILE* in, std::FILE* out,
                   std::FILE* err);

// mq graph: the consultation as a Graphviz DOT graph. 0, or 2 when the
// program cannot be read.
int graph_command(const char* name, std::FILE* out, std::FILE* err);

// Where mq edit asks what to do after a failed check.
struct edit_console {
    std::FILE* in = nullptr;  // the user's answers; nullptr when there is no terminal
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;
};

// mq edit NAME with the editor command (already chosen from the environment):
// 0 when the file was written or left unchanged on purpose, 1 when the edit
// was discarded or failed, 2 for a bad name or an unreadable file.
int edit_command(const char* name, const char* editor, const edit_console& console);

// The editor mq edit starts: $VISUAL, else $EDITOR, else vi.
const char* chosen_editor();

// mq's subcommands. Returns -1 when argv[1] names none of them; otherwise
// the exit status.
int tool_main(int argc, char** argv);

}  // namespace mq::tools

// What the tools share: program names from the command line, code page 437
// as UTF-8, and the check and list subcommands, which only read.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "consult.h"
#include "mq/tools.h"
#include "quil/consultation.h"
#include "quil/program_file.h"
#include "quil/program_reader.h"
#include "toolkit/cp437.h"

namespace mq::tools {
namespace {

constexpr int number_width = 4;     // the number from column 1, the keyword from column 5
constexpr int argument_indent = 2;  // an argument line from column 7
constexpr int meaning_column = 45;

// Reads the program named on the command line into loaded_program(), with
// its bytes, or says why not on err.
bool read_named_program(const char* name, std::string& file, std::string& bytes, std::FILE* err) {
    std::string reason;
    if (!program_file_name(name, file, reason)) {
        std::fprintf(err, "mq: %s\n", reason.c_str());
        return false;
    }
    struct stat status;
    if (stat(file.c_str(), &status) == 0)
        expect_program_bytes(static_cast<std::size_t>(status.st_size));
    if (quil::read_program(file.c_str(), loaded_program(), reason, quil::kept_bytes::data,
                           &bytes) != quil::program_read::loaded) {
        std::fprintf(err, "mq: %s: %s\n", file.c_str(), reason.c_str());
        return false;
    }
    return true;
}

// Pads a row of UTF-8 text with at least one space, up to column.
void pad_to(std::string& row, std::size_t column) {
    std::size_t width = 0;
    for (const char c : row) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
    }
    row.append(width + 1 < column ? column - 1 - width : 1, ' ');
}

}  // namespace

bool program_file_name(std::string_view typed, std::string& file, std::string& reason) {
    if (typed.empty()) {
        reason = "no program name given";
        return false;
    }
    if (typed.find('/') != std::string_view::npos) {
        reason = "a program name holds no folder: run mq in the program's own folder";
        return false;
    }
    file = typed;
    const std::string_view extension = quil::program_extension;
    if (typed.size() <= extension.size() ||
        typed.substr(typed.size() - extension.size()) != extension) {
        file += extension;
    }
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string cp437_text_to_utf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    char encoded[4];
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            text.append(encoded, cp437_to_utf8(byte, encoded));
        }
    }
    return text;
}

std::string shown_text(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    char encoded[4];
    for (const char c : bytes)
        text.append(encoded, cp437_to_utf8(static_cast<unsigned char>(c), encoded));
    return text;
}

// Built by appending: a concatenation of temporaries here makes g++ 12 at
// -O3 warn of an overlapping copy that cannot happen.
std::string quoted_utf8(std::string_view bytes) {
    std::string text("\"");
    text.append(shown_text(bytes)).append("\"");
    return text;
}

int check_command(const check_options& options, std::FILE* out, std::FILE* err) {
    check_settings settings = find_check_settings(err);
    std::string wrong;
    if (options.disable != nullptr &&
        !add_finding_codes(options.disable, settings.disabled, wrong)) {
        std::fprintf(err, "mq: no finding has the code '%s'\n", wrong.c_str());
        return 2;
    }
    std::string file;
    std::string bytes;
    if (!read_named_program(options.name, file, bytes, err)) return 2;
    std::vector<diagnostic> found = check_loaded_program(bytes, loaded_program());
    acknowledge(found, settings);
    if (options.json) {
        write_diagnostics_json(out, file, found);
    } else {
        write_diagnostics(out, file, found);
    }
    if (!output_written(out, err, "the report")) return 2;
    return std::all_of(found.begin(), found.end(),
                       [](const diagnostic& d) { return d.acknowledged; })
               ? 0
               : 1;
}

int check_command(const char* name, std::FILE* out, std::FILE* err) {
    return check_command({name, false, nullptr}, out, err);
}

int check_command_json(const char* name, std::FILE* out, std::FILE* err) {
    return check_command({name, true, nullptr}, out, err);
}

// The program as the editor's statement page lists it: each line's number,
// a keyword line from column 5 or an argument line from column 7, and the
// meaning from column 45. A Ctrl-Z ends the program, as it does for the runner.
int list_command(const char* name, std::FILE* out, std::FILE* err) {
    std::string file;
    std::string bytes;
    if (!read_named_program(name, file, bytes, err)) return 2;
    const std::vector<std::string> lines = quil::text_lines(quil::data_of(bytes));
    std::string row;
    bool written = true;
    quil::walk_statements(
        lines.size(), [&](std::size_t i) { return quil::find_statement_kind(lines[i]); },
        [&](std::size_t i, const quil::statement_kind* kind, int argument) {
            row = std::to_string(i + 1);
            pad_to(row, number_width + 1);
            const char* meaning = kind == nullptr ? ""
                                  : argument == 0 ? kind->meaning
                                                  : kind->argument_meanings[argument - 1];
            if (argument > 0) row.append(argument_indent, ' ');
            row += shown_text(lines[i]);
            if (meaning[0] != '\0') {
                pad_to(row, meaning_column);
                row += meaning;
            }
            row += '\n';
            if (written && std::fwrite(row.data(), 1, row.size(), out) != row.size())
                written = false;
        });
    if (!output_written(out, err, "the listing")) return 2;
    return 0;
}

}  // namespace mq::tools

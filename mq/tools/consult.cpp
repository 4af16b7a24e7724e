// The consultation table the tools load programs into, and the helpers that
// turn its slots and typed text into what the tools report.
#include "consult.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "mq/tools.h"
#include "quil/program_reader.h"
#include "toolkit/cp437.h"
#include "toolkit/descriptor.h"
#include "toolkit/utf8.h"

namespace mq::tools {

namespace {

// The table is some two megabytes of zero pages that a load fills from the
// front, and a fresh process pays the kernel for each page it touches:
// hundreds for a long program. The table is laid on huge-page boundaries so
// that, for a long program, the kernel can be offered huge pages for it: one
// page to fill instead of hundreds. Where the kernel declines, or the
// mapping fails, the table is plain zero memory all the same. It pays: mq
// run of make bench's 32,000-line program takes 5.8 ms as a process with
// the hint and 7.0 ms without it (median of 150 runs each, in turn).
constexpr std::size_t huge_page = std::size_t{2} << 20;
constexpr std::size_t table_size = (sizeof(quil::consultation) + huge_page - 1) & ~(huge_page - 1);
// A program file of this many bytes fills enough of the table for one huge
// page to cost less than the small pages it replaces.
constexpr std::size_t huge_program_bytes = std::size_t{64} << 10;

char* table_mapping = nullptr;

quil::consultation* mapped_consultation() {
    void* mapped = mmap(nullptr, table_size + huge_page, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    auto* start = static_cast<char*>(mapped);
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    const std::size_t lead = (huge_page - (address & (huge_page - 1))) & (huge_page - 1);
    if (lead > 0) munmap(start, lead);
    munmap(start + lead + table_size, huge_page - lead);
    table_mapping = start + lead;
    // Fresh anonymous memory is zero, which is the table's starting state.
    return new (table_mapping) quil::consultation;
}

}  // namespace

quil::consultation& loaded_program() {
    static quil::consultation* const mapped = mapped_consultation();
    if (mapped != nullptr) return *mapped;
    static quil::consultation run;
    return run;
}

void expect_program_bytes(std::size_t file_bytes) {
    static bool offered = false;
    loaded_program();
    if (offered || table_mapping == nullptr || file_bytes < huge_program_bytes) return;
    offered = true;
    madvise(table_mapping, table_size, MADV_HUGEPAGE);
}

bool load_named_program(const char* name, std::string& file, std::FILE* err) {
    std::string reason;
    if (!program_file_name(name, file, reason)) {
        std::fprintf(err, "mq: %s\n", reason.c_str());
        return false;
    }
    struct stat status;
    if (stat(file.c_str(), &status) == 0)
        expect_program_bytes(static_cast<std::size_t>(status.st_size));
    if (quil::read_program(file.c_str(), loaded_program(), reason) != quil::program_read::loaded) {
        std::fprintf(err, "mq: %s: %s\n", file.c_str(), reason.c_str());
        return false;
    }
    return true;
}

run_ending consult_to_end(quil::consultation& run, quil::consultation_events& events) {
    quil::start_consultation(run);
    quil::step_result step = quil::step_result::next_line;
    while (step == quil::step_result::next_line)
        step = quil::consult_line(run, events);
    return step == quil::step_result::conclusions ? run_ending::conclusions
           : step == quil::step_result::past_end  ? run_ending::past_end
                                                  : run_ending::out_of_answers;
}

const char* never_matched_reason(const quil::consultation& run, std::int32_t slot) {
    const quil::never_matched why = quil::why_never_matched(quil::consultation_line(run, slot));
    if (why != quil::never_matched::no && line_in_file(run, slot) == 0)
        return "it lies past the end of the file";
    switch (why) {
        case quil::never_matched::no:
            return "";
        case quil::never_matched::cut:
            return "its line is longer than the 38 characters a line holds, so its newline went "
                   "to the next line of the table";
        case quil::never_matched::no_line_end:
            return "the file ends inside it, with no line end";
        case quil::never_matched::nul_byte:
            return "it holds a NUL byte, which no typed answer holds";
        case quil::never_matched::untypable_byte:
            return "it holds a control byte, which no typed answer holds";
    }
    return "";
}

std::int32_t line_in_file(const quil::consultation& run, std::int32_t slot) {
    return slot >= 1 && slot <= quil::last_data_slot(run) ? quil::file_line(run, slot) : 0;
}

std::string place_of_line(const quil::consultation& run, std::int32_t slot) {
    const std::int32_t line = line_in_file(run, slot);
    if (line == 0) return "past the end of the file";
    const bool rest = slot > 1 && quil::file_line(run, slot - 1) == line;
    return (rest ? "the rest of line " : "line ") + std::to_string(line);
}

std::string_view text_of(const quil::program_line& line) {
    std::string_view text(line, strnlen(line, sizeof(quil::program_line)));
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    return text;
}

std::string_view without_trailing_spaces(std::string_view text) {
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

std::string case_line(const char* key, std::string_view value) {
    std::string line = key;
    line += ':';
    if (!value.empty()) line.append(" ").append(value);
    line += '\n';
    return line;
}

bool read_answer_line(std::FILE* in, char*& buffer, std::size_t& capacity, std::string& answer) {
    const ssize_t got = getline(&buffer, &capacity, in);
    if (got < 0) return false;
    std::string_view line(buffer, static_cast<std::size_t>(got));
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    answer = answer_from_utf8(line);
    return true;
}

bool output_written(std::FILE* out, std::FILE* err, const char* what) {
    errno = 0;
    const bool flushed = std::fflush(out) == 0;
    if (flushed && std::ferror(out) == 0) return true;
    // The reason is known when the flush itself failed; an earlier write
    // that failed left only its mark on the stream.
    if (!flushed && errno != 0) {
        std::fprintf(err, "mq: cannot write %s: %s\n", what, std::strerror(errno));
    } else {
        std::fprintf(err, "mq: cannot write %s\n", what);
    }
    return false;
}

bool write_output(std::FILE* out, std::string_view text, std::FILE* err, const char* what) {
    const bool whole = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return output_written(out, err, what) && whole;
}

std::string answer_from_utf8(std::string_view line) {
    std::string answer;
    const int most = quil::typed_answer_size - 1;
    for (std::size_t i = 0; i < line.size() && static_cast<int>(answer.size()) < most;) {
        char32_t code_point = 0;
        const int byte = next_utf8(line, i, code_point) ? unicode_to_cp437(code_point) : -1;
        if (byte >= 0) answer += static_cast<char>(byte);
    }
    return answer;
}

// A JSON string of UTF-8 text.
void json_utf8(std::string& out, std::string_view utf8) {
    out += '"';
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

// A JSON string of a file's name as the system gave it: UTF-8, with U+FFFD
// for each byte that is no UTF-8 character.
void json_name(std::string& out, std::string_view name) {
    std::string utf8;
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t from = at;
        char32_t code_point = 0;
        if (next_utf8(name, at, code_point)) {
            utf8.append(name.substr(from, at - from));
        } else {
            utf8 += "\xEF\xBF\xBD";
        }
    }
    json_utf8(out, utf8);
}

}  // namespace mq::tools

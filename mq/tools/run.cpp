// mq run: a consultation through the runner's engine with no screen. The
// answers come one a line from a file or standard input; the conclusions go
// to standard output as text or JSON, with how each was reached.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "consult.h"
#include "mq/tools.h"
#include "quil/consultation.h"
#include "quil/program_reader.h"
#include "toolkit/cp437.h"

namespace mq::tools {
namespace {

// The answers, read one a line as each ASK needs one.
class answer_events final : public quil::consultation_events {
  public:
    // With prompts set, each question is shown on prompts before its answer is read.
    answer_events(std::FILE* answers, std::FILE* prompts) : answers_(answers), prompts_(prompts) {}
    ~answer_events() { std::free(buffer_); }
    answer_events(const answer_events&) = delete;
    answer_events& operator=(const answer_events&) = delete;

    void clear_output() override {}
    bool pause() override { return true; }
    void print(const quil::program_line&) override {}

    bool ask(const quil::program_line& question, char* answer) override {
        if (prompts_ != nullptr) {
            std::fprintf(prompts_, "%s ", shown_text(text_of(question)).c_str());
            std::fflush(prompts_);
        }
        const ssize_t got = getline(&buffer_, &capacity_, answers_);
        if (got < 0) return false;
        std::string_view line(buffer_, static_cast<std::size_t>(got));
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string taken = answer_from_utf8(line);
        std::memcpy(answer, taken.c_str(), taken.size() + 1);
        given.push_back(taken);
        return true;
    }

    std::vector<std::string> given;  // every answer taken, as the runner stores it

  private:
    std::FILE* answers_;
    std::FILE* prompts_;
    char* buffer_ = nullptr;
    std::size_t capacity_ = 0;
};

// A JSON string of a program's code page 437 text.
void json_string(std::string& out, std::string_view cp437) {
    json_utf8(out, cp437_text_to_utf8(cp437));
}

// What the tools report of one conclusion.
struct reached {
    std::string_view text;
    std::int32_t line;
    std::int32_t if_line;
    std::int32_t expected_line;
    std::string_view expected;
    std::int32_t question_line;  // 0 when no question was asked before it
    std::string_view question;
    std::string_view answer;
    bool matched;
};

std::vector<reached> conclusions_reached(const quil::consultation& run,
                                         const std::vector<std::string>& answers,
                                         const std::vector<std::int32_t>& file_line) {
    auto line_of = [&](std::int32_t slot) { return file_line_of(file_line, slot); };
    std::vector<reached> all;
    for (std::int32_t j = 1; j < run.next_conclusion; ++j) {
        const quil::conclusion_source& source = run.sources[j];
        const std::int32_t expected = source.if_line + 1;
        all.push_back(
            {text_of(run.conclusions[j]), line_of(source.conclusion_line), line_of(source.if_line),
             line_of(expected), text_of(quil::consultation_line(run, expected)),
             line_of(source.question_line),
             text_of(quil::consultation_line(run, source.question_line)),
             source.answer_number > 0
                 ? std::string_view(answers[static_cast<std::size_t>(source.answer_number - 1)])
                 : std::string_view(),
             source.matched});
    }
    return all;
}

void write_text(std::string& out, const std::vector<reached>& all, bool explain) {
    for (const reached& r : all) {
        out += shown_text(r.text) + "\n";
        if (!explain) continue;
        if (r.question_line == 0) {
            out += "  No question had been asked, so the answer compared was empty.\n";
        } else {
            out += "  The question on line " + std::to_string(r.question_line) + ", " +
                   quoted_utf8(r.question) + ", was answered " + quoted_utf8(r.answer) + ".\n";
        }
        out += "  The IF on line " + std::to_string(r.if_line) + " expected " +
               quoted_utf8(r.expected) + " (line " + std::to_string(r.expected_line) + ").\n";
        out += r.matched ? "  The answer matches it (letter case aside), so the IF recorded the\n"
                           "  conclusion for a matching answer, line "
                         : "  The answer differs from it, so the IF recorded the\n"
                           "  conclusion for a differing answer, line ";
        out += std::to_string(r.line) + ".\n";
    }
}

void write_json(std::string& out, const std::string& file, const std::vector<std::string>& answers,
                const std::vector<reached>& all, run_ending how) {
    out += "{\"program\":";
    json_name(out, file);
    out += ",\"answers\":[";
    for (std::size_t i = 0; i < answers.size(); ++i) {
        if (i > 0) out += ',';
        json_string(out, answers[i]);
    }
    out += "],\"outcome\":";
    out += how == run_ending::conclusions ? "\"conclusions\""
           : how == run_ending::past_end  ? "\"ended\""
                                          : "\"out_of_answers\"";
    out += ",\"conclusions\":[";
    for (std::size_t i = 0; i < all.size(); ++i) {
        const reached& r = all[i];
        if (i > 0) out += ',';
        out += "{\"text\":";
        json_string(out, r.text);
        out += ",\"line\":" + std::to_string(r.line);
        out += ",\"if_line\":" + std::to_string(r.if_line);
        out += ",\"question\":";
        if (r.question_line == 0) {
            out += "null,\"question_line\":null";
        } else {
            json_string(out, r.question);
            out += ",\"question_line\":" + std::to_string(r.question_line);
        }
        out += ",\"answer\":";
        json_string(out, r.answer);
        out += ",\"expected\":";
        json_string(out, r.expected);
        out += ",\"matched\":";
        out += r.matched ? "true" : "false";
        out += '}';
    }
    out += "]}\n";
}

}  // namespace

int run_command(const run_options& options, std::FILE* in, std::FILE* out, std::FILE* err) {
    // The program first: a missing program is reported at once, even when
    // the answers come from a FIFO that nobody writes yet.
    std::string file;
    if (!load_named_program(options.name, file, err)) return 2;
    quil::consultation& run = loaded_program();
    std::FILE* answers = in;
    const bool from_file = options.answers != nullptr && std::strcmp(options.answers, "-") != 0;
    if (from_file) {
        answers = std::fopen(options.answers, "re");
        if (answers == nullptr) {
            std::fprintf(err, "mq: %s: %s\n", options.answers, std::strerror(errno));
            return 2;
        }
    }

    answer_events events(answers, !from_file && isatty(fileno(answers)) != 0 ? err : nullptr);
    const run_ending how = consult_to_end(run, events);
    const bool read_failed = std::ferror(answers) != 0;
    if (from_file) std::fclose(answers);
    if (read_failed) {
        std::fprintf(err, "mq: cannot read the answers\n");
        return 2;
    }

    const std::vector<std::int32_t> file_line = file_lines_of_slots(run);
    const std::vector<reached> all = conclusions_reached(run, events.given, file_line);
    std::string text;
    if (options.format == run_format::json) {
        write_json(text, file, events.given, all, how);
    } else if (how == run_ending::conclusions) {
        write_text(text, all, options.explain);
    }
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
        std::fprintf(err, "mq: cannot write the results\n");
        return 2;
    }
    if (how == run_ending::past_end) {
        std::fprintf(err,
                     "mq: %s: the run ended after its last line without reaching CONCLUSIONS\n",
                     file.c_str());
        return 1;
    }
    if (how == run_ending::out_of_answers) {
        const auto slot = static_cast<std::size_t>(run.current_line);
        std::fprintf(err, "mq: %s: the answers ran out at the question on line %d\n", file.c_str(),
                     slot < file_line.size() ? file_line[slot] : run.current_line);
        return 1;
    }
    return 0;
}

}  // namespace mq::tools

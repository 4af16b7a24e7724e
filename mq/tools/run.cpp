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
#include "quil/explorer.h"
#include "quil/program_reader.h"
#include "toolkit/cp437.h"

namespace mq::tools {
namespace {

// One step of the run as the engine reports it. Texts are lines of the
// program table, which outlives the trace.
struct trace_step {
    std::int32_t slot;  // the keyword line, or the line passed over
    bool passed_over;
    quil::keyword statement;
    std::string_view text;         // PRINT's message, ASK's question, IF's expected answer,
                                   // or the line passed over
    std::int32_t answer_number;    // ASK: the answer taken; IF: the answer compared; from 1, 0 none
    bool matched;                  // IF: the conclusion for a matching answer was recorded
    std::int32_t conclusion_slot;  // IF: the line recorded
    const char* never = "";  // IF: why no answer can match the expected answer; "" when one can
};

// The answers, read one a line as each ASK needs one.
class answer_events final : public quil::screenless_events {
  public:
    // With prompts set, each question is shown on prompts before its answer is read.
    answer_events(std::FILE* answers, std::FILE* prompts) : answers_(answers), prompts_(prompts) {}
    ~answer_events() { std::free(buffer_); }
    answer_events(const answer_events&) = delete;
    answer_events& operator=(const answer_events&) = delete;

    void print(const quil::program_line& message) override {
        if (tracing) trace.back().text = text_of(message);
    }

    bool ask(const quil::program_line& question, char* answer) override {
        if (tracing) trace.back().text = text_of(question);
        if (prompts_ != nullptr) {
            std::fprintf(prompts_, "%s ", shown_text(text_of(question)).c_str());
            std::fflush(prompts_);
        }
        std::string taken;
        if (!read_answer_line(answers_, buffer_, capacity_, taken)) return false;
        std::memcpy(answer, taken.c_str(), taken.size() + 1);
        given.push_back(taken);
        if (tracing) trace.back().answer_number = static_cast<std::int32_t>(given.size());
        return true;
    }

    // The trace: the engine's own account of each statement it carries out
    // and each line it passes over, with what the step did.
    void carried_out(const quil::consultation&, std::int32_t slot, quil::keyword k) override {
        if (tracing) trace.push_back({slot, false, k, {}, 0, false, 0});
        if (k == quil::keyword::ask) asks.push_back(slot);
    }
    void passed_over(const quil::consultation& run, std::int32_t slot) override {
        if (tracing) {
            trace.push_back(
                {slot, true, {}, text_of(quil::consultation_line(run, slot)), 0, false, 0});
        }
    }
    void recorded(const quil::consultation& run, const quil::conclusion_source& source) override {
        if (!tracing) return;
        trace_step& step = trace.back();
        const quil::program_line& expected =
            quil::consultation_line(run, quil::expected_answer_line(source.if_line));
        step.text = text_of(expected);
        step.never = never_matched_reason(run, quil::expected_answer_line(source.if_line));
        step.answer_number = source.answer_number;
        step.matched = source.matched;
        step.conclusion_slot = source.conclusion_line;
    }

    std::vector<std::string> given;  // every answer taken, as the runner stores it
    std::vector<std::int32_t> asks;  // the keyword line of each ASK carried out
    bool tracing = false;
    std::vector<trace_step> trace;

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

// Why no answer can match an expected answer, as JSON: null when one can.
void never_matches_json(std::string& out, const char* why) {
    if (*why == '\0') {
        out += "null";
    } else {
        json_utf8(out, why);
    }
}

// What the tools report of one conclusion.
struct reached {
    std::string_view text;
    std::int32_t line;  // 0 past the end of the file
    std::string place;  // where that line stands, for a sentence
    std::int32_t if_line;
    std::int32_t expected_line;
    std::string_view expected;
    std::int32_t question_line;  // 0 when no question was asked before it
    std::string_view question;
    std::string_view answer;
    bool matched;
    const char* never;  // why no answer can equal the expected answer; "" when one can
};

std::vector<reached> conclusions_reached(const quil::consultation& run,
                                         const std::vector<std::string>& answers) {
    auto line_of = [&](std::int32_t slot) { return quil::file_line(run, slot); };
    std::vector<reached> all;
    for (std::int32_t j = 1; j < run.next_conclusion; ++j) {
        const quil::conclusion_source& source = run.sources[j];
        const std::int32_t expected = quil::expected_answer_line(source.if_line);
        all.push_back(
            {text_of(run.conclusions[j]), line_in_file(run, source.conclusion_line),
             place_of_line(run, source.conclusion_line), line_of(source.if_line), line_of(expected),
             text_of(quil::consultation_line(run, expected)), line_of(source.question_line),
             text_of(quil::consultation_line(run, source.question_line)),
             source.answer_number > 0
                 ? std::string_view(answers[static_cast<std::size_t>(source.answer_number - 1)])
                 : std::string_view(),
             source.matched, never_matched_reason(run, expected)});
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
        if (*r.never != '\0') {
            out += "  No answer can ever match it: ";
            out += r.never;
            out += ".\n  So the IF recorded the conclusion for a differing answer, ";
        } else {
            // Whether the comparison sets letter case aside is the engine's to say.
            const bool case_aside = quil::compared_byte('a') == quil::compared_byte('A');
            out += r.matched ? std::string("  The answer matches it") +
                                   (case_aside ? " (letter case aside)" : "") +
                                   ", so the IF recorded the\n"
                                   "  conclusion for a matching answer, "
                             : "  The answer differs from it, so the IF recorded the\n"
                               "  conclusion for a differing answer, ";
        }
        out += r.place + ".\n";
    }
}

// The results' members: the program, the answers, the outcome and the
// conclusions, opening the object that write_json closes.
void write_json_results(std::string& out, const std::string& file,
                        const std::vector<std::string>& answers, const std::vector<reached>& all,
                        run_ending how) {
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
        out += ",\"line\":" + (r.line != 0 ? std::to_string(r.line) : std::string("null"));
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
        out += ",\"never_matches\":";
        never_matches_json(out, r.never);
        out += '}';
    }
    out += ']';
}

// The trace as text: each statement carried out on a line of its own that
// begins with its file line, each line passed over indented below, so that
// no other line of the output begins with a digit.
// Built by appending: a concatenation of temporaries here makes g++ 12 at
// -O3 warn of an overlapping copy that cannot happen.
void write_trace_text(std::string& out, const quil::consultation& run,
                      const std::vector<trace_step>& trace,
                      const std::vector<std::string>& answers) {
    auto answer_of = [&](std::int32_t number) {
        return quoted_utf8(answers[static_cast<std::size_t>(number - 1)]);
    };
    for (const trace_step& step : trace) {
        const std::string line = std::to_string(quil::file_line(run, step.slot));
        if (step.passed_over) {
            out.append("  ").append(line).append(": passed over ");
            out.append(quoted_utf8(step.text)).append("\n");
            continue;
        }
        out.append(line).append(": ").append(quil::keyword_text(step.statement));
        switch (step.statement) {
            case quil::keyword::print:
                out.append(" ").append(quoted_utf8(step.text));
                break;
            case quil::keyword::ask:
                out.append(" ").append(quoted_utf8(step.text));
                if (step.answer_number > 0) {
                    out.append(", answered ").append(answer_of(step.answer_number));
                } else {
                    out.append(", no answer left");
                }
                break;
            case quil::keyword::if_answer:
                out.append(" expected ").append(quoted_utf8(step.text)).append(", ");
                if (*step.never != '\0') {
                    out.append("which no answer can match (").append(step.never);
                    out.append("), ");
                }
                if (step.answer_number > 0) {
                    out.append("answer ").append(answer_of(step.answer_number));
                } else {
                    out.append("no question asked yet");
                }
                out.append(step.matched ? ": matches" : ": differs").append(", recorded ");
                out.append(place_of_line(run, step.conclusion_slot)).append(" ");
                out.append(
                    quoted_utf8(text_of(quil::consultation_line(run, step.conclusion_slot))));
                break;
            default:
                break;
        }
        out.append("\n");
    }
}

// The trace as the members of a JSON array, one object a step.
void write_trace_json(std::string& out, const quil::consultation& run,
                      const std::vector<trace_step>& trace,
                      const std::vector<std::string>& answers) {
    auto answer_of = [&](std::int32_t number) {
        if (number == 0) {
            out += "null";
        } else {
            json_string(out, answers[static_cast<std::size_t>(number - 1)]);
        }
    };
    for (std::size_t i = 0; i < trace.size(); ++i) {
        const trace_step& step = trace[i];
        if (i > 0) out += ',';
        out += "{\"line\":" + std::to_string(quil::file_line(run, step.slot)) + ",\"statement\":";
        if (step.passed_over) {
            out += "null,\"passed_over\":true,\"text\":";
            json_string(out, step.text);
            out += '}';
            continue;
        }
        out += std::string("\"") + quil::keyword_text(step.statement) + "\",\"passed_over\":false";
        switch (step.statement) {
            case quil::keyword::print:
                out += ",\"text\":";
                json_string(out, step.text);
                break;
            case quil::keyword::ask:
                out += ",\"question\":";
                json_string(out, step.text);
                out += ",\"answer\":";
                answer_of(step.answer_number);
                break;
            case quil::keyword::if_answer: {
                out += ",\"expected\":";
                json_string(out, step.text);
                out += ",\"answer\":";
                answer_of(step.answer_number);
                out += step.matched ? ",\"matched\":true" : ",\"matched\":false";
                out += ",\"never_matches\":";
                never_matches_json(out, step.never);
                out += ",\"conclusion\":";
                json_string(out, text_of(quil::consultation_line(run, step.conclusion_slot)));
                const std::int32_t line = line_in_file(run, step.conclusion_slot);
                out += ",\"conclusion_line\":" +
                       (line != 0 ? std::to_string(line) : std::string("null"));
                break;
            }
            default:
                break;
        }
        out += '}';
    }
}

// ---- Why each question was asked ------------------------------------------

// One question answered in the run, and what its answer decides: the IFs
// that compare it on some path up to the next question, as the engine
// explores them from that ASK.
struct question_why {
    std::int32_t question_slot;
    std::int32_t number;  // which answer, from 1
    std::vector<quil::comparing_if> ifs;
    std::int32_t conclusions_before;  // how many were recorded before the answer
};

std::vector<question_why> questions_why(quil::consultation& run, const answer_events& events) {
    std::vector<question_why> all;
    for (std::size_t i = 0; i < events.given.size() && i < events.asks.size(); ++i) {
        question_why q = {events.asks[i] + 1, static_cast<std::int32_t>(i + 1),
                          quil::ifs_comparing_answer(run, events.asks[i]), 0};
        while (q.conclusions_before + 1 < run.next_conclusion &&
               run.sources[q.conclusions_before + 1].answer_number < q.number)
            ++q.conclusions_before;
        all.push_back(std::move(q));
    }
    return all;
}

void write_why_text(std::string& out, const quil::consultation& run,
                    const std::vector<question_why>& all, const std::vector<std::string>& given) {
    if (all.empty()) return;
    out += "Why each question was asked:\n";
    for (const question_why& q : all) {
        out += "  The question on line " + std::to_string(quil::file_line(run, q.question_slot)) +
               ", " + quoted_utf8(text_of(quil::consultation_line(run, q.question_slot))) +
               ", answered " + quoted_utf8(given[static_cast<std::size_t>(q.number - 1)]) + ":\n";
        if (q.ifs.empty())
            out += "    no IF compares the answer before the next question or the end\n";
        for (const quil::comparing_if& c : q.ifs) {
            out += "    the IF on line " + std::to_string(quil::file_line(run, c.if_line)) +
                   " expects " +
                   quoted_utf8(text_of(
                       quil::consultation_line(run, quil::expected_answer_line(c.if_line)))) +
                   ":\n";
            for (const bool matched : {true, false}) {
                const std::int32_t slot = quil::recorded_line(c.if_line, matched);
                out += matched ? "      a matching answer " : "      a differing answer ";
                if (!(matched ? c.can_match : c.can_differ)) {
                    out += "cannot come here\n";
                    continue;
                }
                out += "records " + place_of_line(run, slot) + " " +
                       quoted_utf8(text_of(quil::consultation_line(run, slot))) + "\n";
            }
        }
        if (q.conclusions_before == 0) {
            out += "    no conclusion was recorded before it\n";
            continue;
        }
        out += q.conclusions_before == 1
                   ? std::string("    recorded before it: the first conclusion above\n")
                   : "    recorded before it: the first " + std::to_string(q.conclusions_before) +
                         " conclusions above\n";
    }
}

void write_why_json(std::string& out, const quil::consultation& run,
                    const std::vector<question_why>& all, const std::vector<std::string>& given) {
    out += ",\"questions\":[";
    for (std::size_t i = 0; i < all.size(); ++i) {
        const question_why& q = all[i];
        if (i > 0) out += ',';
        out +=
            "{\"line\":" + std::to_string(quil::file_line(run, q.question_slot)) + ",\"question\":";
        json_string(out, text_of(quil::consultation_line(run, q.question_slot)));
        out += ",\"answer\":";
        json_string(out, given[static_cast<std::size_t>(q.number - 1)]);
        out += ",\"compared_by\":[";
        for (std::size_t k = 0; k < q.ifs.size(); ++k) {
            const quil::comparing_if& c = q.ifs[k];
            if (k > 0) out += ',';
            out += "{\"if_line\":" + std::to_string(quil::file_line(run, c.if_line)) +
                   ",\"expected\":";
            json_string(
                out, text_of(quil::consultation_line(run, quil::expected_answer_line(c.if_line))));
            for (const bool matched : {true, false}) {
                out += matched ? ",\"on_match\":" : ",\"on_differ\":";
                if (!(matched ? c.can_match : c.can_differ)) {
                    out += "null";
                    continue;
                }
                const std::int32_t slot = quil::recorded_line(c.if_line, matched);
                const std::int32_t line = line_in_file(run, slot);
                out += "{\"conclusion\":";
                json_string(out, text_of(quil::consultation_line(run, slot)));
                out +=
                    ",\"line\":" + (line != 0 ? std::to_string(line) : std::string("null")) + "}";
            }
            out += '}';
        }
        out += "],\"conclusions_before\":" + std::to_string(q.conclusions_before) + "}";
    }
    out += ']';
}

// Every line of text indented by four spaces.
std::string indented(std::string_view text) {
    std::string out;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t end = text.find('\n', from);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end + 1;
        out += "    ";
        out += text.substr(from, stop - from);
        from = stop;
    }
    return out;
}

// The run as one JSON object: its results, then why each question was asked
// when why is given, then the trace when asked for.
void write_json(std::string& out, const std::string& file, const quil::consultation& run,
                const answer_events& events, const std::vector<reached>& all, run_ending how,
                const std::vector<question_why>* why, bool trace) {
    write_json_results(out, file, events.given, all, how);
    if (why != nullptr) write_why_json(out, run, *why, events.given);
    if (trace) {
        out += ",\"trace\":[";
        write_trace_json(out, run, events.trace, events.given);
        out += ']';
    }
    out += "}\n";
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
    events.tracing = options.trace;
    const run_ending how = consult_to_end(run, events);
    const bool read_failed = std::ferror(answers) != 0;
    if (from_file) std::fclose(answers);
    if (read_failed) {
        std::fprintf(err, "mq: cannot read the answers\n");
        return 2;
    }

    const std::vector<reached> all = conclusions_reached(run, events.given);
    std::vector<question_why> why;
    if (options.explain) why = questions_why(run, events);
    std::string text;
    if (options.format == run_format::json) {
        write_json(text, file, run, events, all, how, options.explain ? &why : nullptr,
                   options.trace);
    } else {
        if (options.trace) write_trace_text(text, run, events.trace, events.given);
        std::string listed;
        if (how == run_ending::conclusions) write_text(listed, all, options.explain);
        if (how == run_ending::conclusions) write_why_text(listed, run, why, events.given);
        // Under the trace, the conclusions are indented as part of it.
        text += options.trace ? indented(listed) : listed;
    }
    if (!write_output(out, text, err, "the results")) return 2;
    if (how == run_ending::past_end) {
        std::fprintf(err,
                     "mq: %s: the run ended after its last line without reaching CONCLUSIONS\n",
                     file.c_str());
        return 1;
    }
    if (how == run_ending::out_of_answers) {
        const std::int32_t line = quil::file_line(run, run.current_line);
        std::fprintf(err, "mq: %s: the answers ran out at the question on line %d\n", file.c_str(),
                     line != 0 ? line : run.current_line);
        return 1;
    }
    return 0;
}

}  // namespace mq::tools

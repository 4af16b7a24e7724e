// mq test --mutate: each mutant is one small change of the loaded program's
// table, made in memory, and the program's cases are run against it by mq
// test's case runner. A mutant is killed when some case fails on it; one
// that no answer could tell from the program is equivalent, decided through
// the explorer's paths of the program and the engine's own comparison, and
// left out of the score. The mutants run on every core, each thread on a
// table of its own; the report is in the mutants' order whatever the timing.
#include "mutate.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "consult.h"
#include "cover.h"
#include "quil/explorer.h"

namespace mq::tools {
namespace {

enum class mutant_kind : std::uint8_t { answer, near_miss, swap, conclusion, removal, exchange };

const char* kind_name(mutant_kind kind) {
    switch (kind) {
        case mutant_kind::answer:
            return "answer";
        case mutant_kind::near_miss:
            return "near-miss";
        case mutant_kind::swap:
            return "swap";
        case mutant_kind::conclusion:
            return "conclusion";
        case mutant_kind::removal:
            return "remove";
        case mutant_kind::exchange:
            return "exchange";
    }
    return "";
}

enum class mutant_status : std::uint8_t { killed, survived, equivalent };

const char* status_name(mutant_status status) {
    return status == mutant_status::killed     ? "killed"
           : status == mutant_status::survived ? "survived"
                                               : "equivalent";
}

// One change of the table. Slots are the engine's line numbers.
struct mutant {
    mutant_kind kind;
    std::int32_t line;         // the slot the report names
    std::int32_t first;        // the first slot it changes
    std::int32_t second;       // a swap: the other slot; an exchange: where the second block begins
    std::int32_t end;          // an exchange: one past the second block
    std::string text;          // an answer, a near miss, a conclusion: the slot's new text
    std::string change;        // in words, after "the cases pass when"
    std::int32_t if_slot = 0;  // the IF it changes, 0 for an exchange
};

// The answers the cases give an IF that stand in for its expected answer:
// the first few distinct ones, in the file's order. Each one is a mutant of
// its own, so with no bound a key of thousands of results, each case
// answering the one question differently, would make millions.
constexpr std::size_t answers_per_if = 8;

struct mutant_result {
    mutant_status status = mutant_status::survived;
    std::int32_t killed_by = -1;  // the first case that fails on it
};

bool has_newline(const quil::program_line& line) {
    return std::memchr(line, '\n', sizeof(quil::program_line)) != nullptr;
}

std::string_view stored(const quil::program_line& line) {
    return {line, strnlen(line, sizeof(quil::program_line))};
}

// A slot holding text, with a newline when the slot it stands for had one.
void fill_slot(quil::program_line& slot, std::string_view text, bool newline) {
    std::memset(slot, 0, sizeof(quil::program_line));
    std::memcpy(slot, text.data(), text.size());
    if (newline) slot[text.size()] = '\n';
}

// Whether a slot is a keyword line of any statement the engine carries out.
bool is_statement_line(const quil::program_line& line) {
    for (const quil::keyword k :
         {quil::keyword::cls, quil::keyword::pause, quil::keyword::print, quil::keyword::ask,
          quil::keyword::if_answer, quil::keyword::conclusions}) {
        if (quil::is_keyword_line(line, quil::keyword_text(k))) return true;
    }
    return false;
}

// The slots a run of a table can read: the loaded lines and the few after
// them that an IF among the last lines takes as operands.
std::int32_t table_end(const quil::consultation& run) {
    return std::min(run.next_line + 5, quil::program_slots);
}

// The slots a mutant changes, from first up to one before the second.
std::pair<std::int32_t, std::int32_t> changed_slots(const mutant& m,
                                                    const quil::consultation& original) {
    switch (m.kind) {
        case mutant_kind::answer:
        case mutant_kind::near_miss:
        case mutant_kind::conclusion:
            return {m.first, m.first + 1};
        case mutant_kind::swap:
            return {m.first, m.second + 1};
        case mutant_kind::removal:
            return {m.first, table_end(original)};
        case mutant_kind::exchange:
            return {m.first, m.end};
    }
    return {m.first, m.first};
}

// Readies table, zero past the program, as a copy of the original.
void copy_table(const quil::consultation& original, quil::consultation& table) {
    const auto slots = static_cast<std::size_t>(table_end(original));
    std::memcpy(table.program_lines, original.program_lines, sizeof(quil::program_line) * slots);
    std::memcpy(table.file_lines, original.file_lines, sizeof(std::int32_t) * slots);
    table.next_line = original.next_line;
}

// Makes the mutant in table, a copy of the original.
void apply(const quil::consultation& original, quil::consultation& table, const mutant& m) {
    auto* lines = table.program_lines;
    const auto* was = original.program_lines;
    const auto copy = [&](std::int32_t to, std::int32_t from) {
        std::memcpy(lines[to], quil::consultation_line(original, from), sizeof(quil::program_line));
    };
    switch (m.kind) {
        case mutant_kind::answer:
        case mutant_kind::near_miss:
        case mutant_kind::conclusion:
            fill_slot(lines[m.first], m.text, has_newline(was[m.first]));
            break;
        case mutant_kind::swap:
            copy(m.first, m.second);
            copy(m.second, m.first);
            break;
        case mutant_kind::removal: {
            // The IF and its three operand lines go; the lines after them move up.
            const std::int32_t end = table_end(original);
            for (std::int32_t slot = m.first; slot < end; ++slot)
                copy(slot, slot + 4);
            table.next_line = original.next_line - 4;
            break;
        }
        case mutant_kind::exchange: {
            const std::int32_t moved = m.end - m.second;
            for (std::int32_t i = 0; i < moved; ++i)
                copy(m.first + i, m.second + i);
            for (std::int32_t slot = m.first; slot < m.second; ++slot)
                copy(slot + moved, slot);
            break;
        }
    }
}

// Makes table the original again after apply.
void restore(const quil::consultation& original, quil::consultation& table, const mutant& m) {
    const auto [from, to] = changed_slots(m, original);
    std::memcpy(table.program_lines[from], original.program_lines[from],
                sizeof(quil::program_line) * static_cast<std::size_t>(to - from));
    table.next_line = original.next_line;
}

// The one letter of a text that a slip of the finger changes: its last
// letter a to z, either case, becomes the next one ("yes" reads "yet").
// False when the text has no such letter.
bool near_miss(std::string& text) {
    for (std::size_t i = text.size(); i-- > 0;) {
        char& c = text[i];
        if (c >= 'a' && c <= 'z') {
            c = c == 'z' ? 'a' : static_cast<char>(c + 1);
            return true;
        }
        if (c >= 'A' && c <= 'Z') {
            c = c == 'Z' ? 'A' : static_cast<char>(c + 1);
            return true;
        }
    }
    return false;
}

// A statement as the program file's grammar reads it: a keyword line and
// its operand lines, or any other line alone.
struct statement {
    std::int32_t slot;
    std::int32_t length;
    bool is_ask;
    bool is_if;
};

std::vector<statement> statements_of(const quil::consultation& run) {
    std::vector<statement> all;
    const std::int32_t last = run.next_line - 2;  // the last line a run examines
    for (std::int32_t slot = 1; slot <= last;) {
        const quil::program_line& line = run.program_lines[slot];
        const bool is_if = quil::is_keyword_line(line, "IF");
        const bool is_ask = quil::is_keyword_line(line, "ASK");
        const bool one = is_ask || quil::is_keyword_line(line, "PRINT");
        const std::int32_t length = is_if ? 4 : one ? 2 : 1;
        all.push_back({slot, length, is_ask, is_if});
        slot += length;
    }
    return all;
}

// The mutants of the program, in line order of the statements they change.
// answers_at holds, for each IF, the answers the cases gave it.
std::vector<mutant> make_mutants(
    const quil::consultation& run,
    const std::map<std::int32_t, std::vector<std::string>>& answers_at) {
    std::vector<mutant> all;
    const std::vector<statement> statements = statements_of(run);
    const std::int32_t last = run.next_line - 2;
    const auto text = [&](std::int32_t slot) {
        return std::string(text_of(quil::consultation_line(run, slot)));
    };
    const auto line_of = [&](std::int32_t slot) {
        return std::to_string(quil::file_line(run, slot));
    };
    for (std::size_t i = 0; i < statements.size(); ++i) {
        const statement& st = statements[i];
        const bool whole = st.slot + st.length - 1 <= last;
        if (st.is_if && whole) {
            const std::int32_t s = st.slot;
            const std::string expected = text(s + 1);
            const std::size_t room =
                sizeof(quil::program_line) - 1 - (has_newline(run.program_lines[s + 1]) ? 1 : 0);
            std::vector<std::string> made;
            const auto replace_answer = [&](mutant_kind kind, const std::string& now) {
                if (now == expected || now.size() > room ||
                    std::find(made.begin(), made.end(), now) != made.end())
                    return;
                made.push_back(now);
                all.push_back(
                    {kind, s + 1, s + 1, 0, 0, now,
                     "the expected answer " + quoted_utf8(expected) + " reads " + quoted_utf8(now),
                     s});
            };
            if (const auto given = answers_at.find(s); given != answers_at.end()) {
                for (const std::string& answer : given->second)
                    replace_answer(mutant_kind::answer, answer);
            }
            if (std::string missed = expected; near_miss(missed))
                replace_answer(mutant_kind::near_miss, missed);

            const std::string when_differs = text(s + 2);
            const std::string when_matches = text(s + 3);
            all.push_back({mutant_kind::swap,
                           s,
                           s + 2,
                           s + 3,
                           0,
                           {},
                           "the IF's conclusions " +
                               quoted_utf8(without_trailing_spaces(when_differs)) + " and " +
                               quoted_utf8(without_trailing_spaces(when_matches)) +
                               " change places",
                           s});
            for (const std::int32_t c : {s + 2, s + 3}) {
                const std::string was = text(c);
                std::string now = was;
                if (!near_miss(now)) {
                    if (now.size() < sizeof(quil::program_line) - 2) {
                        now += 'X';
                    } else {
                        now.back() = 'X';
                    }
                }
                all.push_back({mutant_kind::conclusion, c, c, 0, 0, now,
                               "the conclusion " + quoted_utf8(without_trailing_spaces(was)) +
                                   " reads " + quoted_utf8(without_trailing_spaces(now)),
                               s});
            }
            all.push_back({mutant_kind::removal,
                           s,
                           s,
                           0,
                           0,
                           {},
                           "the IF comparing with " + quoted_utf8(expected) +
                               " is removed with its three lines",
                           s});
        }
        if (i + 1 < statements.size() && whole) {
            const statement& next = statements[i + 1];
            const bool both = (st.is_ask || st.is_if) && (next.is_ask || next.is_if);
            if (both && next.slot + next.length - 1 <= last) {
                const auto name = [](const statement& b) { return b.is_if ? "IF" : "ASK"; };
                all.push_back({mutant_kind::exchange,
                               st.slot,
                               st.slot,
                               next.slot,
                               next.slot + next.length,
                               {},
                               std::string("the ") + name(st) + " of line " + line_of(st.slot) +
                                   " and the " + name(next) + " of line " + line_of(next.slot) +
                                   " change places"});
            }
        }
    }
    return all;
}

// Decides whether no answer can tell a mutant from the program. A run of
// the mutant is the program's run as long as every slot it reads acts as it
// did; so a mutant is equivalent when each slot it changes is one no path
// of the program reads, or one that acts the same on every path that reads
// it: neither text a statement's keyword line, and no question or recorded
// conclusion among its uses, and as an expected answer one that the
// engine's comparison finds equal to the old one, or one of an IF that the
// paths of the program and of the mutant take the same single way. A
// mutant that moves the end of the table must also leave every path's end
// where it was.
class equivalence {
  public:
    equivalence(quil::consultation& original, const quil::exploration& paths,
                program_course& course)
        : original_(original), paths_(paths), course_(course) {
        for (std::int32_t slot = 1; slot < paths.next_line(); ++slot) {
            if (paths.line(slot).examined) last_examined_ = slot;
            const bool asks = (paths.line(slot).carried_out & bit(quil::keyword::ask)) != 0;
            if (asks && first_ask_ == quil::program_slots) first_ask_ = slot;
        }
    }

    bool holds(const mutant& m, quil::consultation& table) {
        apply(original_, table, m);
        const auto [from, to] = changed_slots(m, original_);
        bool same = true;
        for (std::int32_t slot = from; slot < to && same; ++slot)
            same = acts_the_same(slot, table);
        if (same && table.next_line != original_.next_line) {
            same = !paths_.past_end_reached() && last_examined_ < table.next_line - 1;
        }
        restore(original_, table, m);
        return same;
    }

  private:
    bool acts_the_same(std::int32_t slot, quil::consultation& table) {
        const quil::program_line& now = table.program_lines[slot];
        const quil::program_line& was = original_.program_lines[slot];
        if (stored(was) == stored(now)) return true;
        const quil::explored_line& used = paths_.line(slot);
        if (!used.examined && used.carried_out == 0 && used.operand == 0) return true;
        if (is_statement_line(was) || is_statement_line(now)) return false;
        constexpr auto shown = static_cast<std::uint8_t>(bit(quil::operand_role::question) |
                                                         bit(quil::operand_role::conclusion));
        if ((used.operand & shown) != 0) return false;
        if ((used.operand & bit(quil::operand_role::expected_answer)) != 0) {
            // An IF whose two conclusions read the same records the same
            // text either way, and passes over its last line when it
            // examines it: its outcome shows nowhere.
            const quil::program_line& differs = quil::consultation_line(table, slot + 1);
            const quil::program_line& matches = quil::consultation_line(table, slot + 2);
            if (stored(differs) == stored(matches) && !is_statement_line(matches)) return true;
            // The engine's comparison finds the two the same for every answer.
            if (has_newline(was) == has_newline(now) &&
                (!has_newline(now) || course_.matches(slot - 1, std::string(text_of(now)))))
                return true;
            // Or every path takes the IF one way, and every path of the
            // mutant takes it the same way: an IF before any ASK, or one
            // that only answers an earlier IF turned down can reach.
            const std::int32_t if_slot = slot - 1;
            if (if_slot < first_ask_) {
                // Before any ASK the answer is empty on every path, in both.
                program_course mutated(table);
                return course_.matches(if_slot, {}) == mutated.matches(if_slot, {});
            }
            const bool turned_down = paths_.if_branch(if_slot, false);
            const bool taken = paths_.if_branch(if_slot, true);
            if (turned_down == taken) return false;
            const quil::exploration mutated(table);
            return mutated.if_branch(if_slot, false) == turned_down &&
                   mutated.if_branch(if_slot, true) == taken;
        }
        return true;
    }

    quil::consultation& original_;
    const quil::exploration& paths_;
    program_course& course_;
    std::int32_t last_examined_ = 0;
    std::int32_t first_ask_ = quil::program_slots;  // the first ASK any path carries out
};

// The processors this process may run on (taskset, a container's share),
// else all the machine has.
unsigned usable_processors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Runs the mutants on a thread for each processor, each thread on its own
// copy of the table: each mutant is killed by the first case that fails on
// it. For a change that shows only where an IF matches, the cases whose run
// on the program took that IF's matching branch are tried first (in a key
// where each case matches one IF of thousands, the file's order would run
// half the cases for each), then the rest in the file's order.
// A case whose run on the program stops before the first changed slot
// reads none of the change, and passes as it did.
void run_mutants(const quil::consultation& original, const program_cases& suite,
                 const std::vector<std::int32_t>& reach,
                 const std::map<std::int32_t, std::vector<std::size_t>>& matched_at,
                 const std::vector<mutant>& mutants, std::vector<mutant_result>& results) {
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < mutants.size(); ++i) {
        if (results[i].status != mutant_status::equivalent) open.push_back(i);
    }
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        auto table = std::make_unique<quil::consultation>();
        copy_table(original, *table);
        std::string reasons;
        std::vector<std::string> given;
        std::vector<bool> tried(suite.size());
        const std::vector<std::size_t> none;
        for (std::size_t at = next.fetch_add(1); at < open.size(); at = next.fetch_add(1)) {
            const mutant& m = mutants[open[at]];
            mutant_result& result = results[open[at]];
            const auto kills = [&](std::size_t c) {
                if (reach[c] < m.first || suite.run(*table, c, reasons, given)) return false;
                result = {mutant_status::killed, static_cast<std::int32_t>(c)};
                return true;
            };
            apply(original, *table, m);
            // A change that shows only where the IF matches: its expected
            // answer, or the conclusion a match records. Any other change
            // of an IF shows in the first case that reaches it.
            const bool at_match = m.kind == mutant_kind::answer ||
                                  m.kind == mutant_kind::near_miss ||
                                  (m.kind == mutant_kind::conclusion &&
                                   m.first == quil::recorded_line(m.if_slot, true));
            const auto first = at_match ? matched_at.find(m.if_slot) : matched_at.end();
            const std::vector<std::size_t>& likeliest =
                first == matched_at.end() ? none : first->second;
            bool killed = false;
            for (const std::size_t c : likeliest) {
                tried[c] = true;
                if ((killed = kills(c))) break;
            }
            for (std::size_t c = 0; c < suite.size() && !killed; ++c)
                killed = !tried[c] && kills(c);
            for (const std::size_t c : likeliest)
                tried[c] = false;
            restore(original, *table, m);
        }
    };
    const unsigned cores = usable_processors();
    const std::size_t helpers = std::min<std::size_t>(cores, open.size() / 2 + 1) - 1;
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // the threads there are, and this one, do the rest
        }
    }
    work();
    for (std::thread& t : threads)
        t.join();
}

struct case_outcome {
    bool passed;
    std::string reasons;
};

std::string text_report(const std::string& file, const program_cases& suite,
                        const std::vector<case_outcome>& outcomes,
                        const std::vector<mutant>& mutants,
                        const std::vector<mutant_result>& results, const quil::consultation& run,
                        bool mutants_run) {
    std::string report;
    int passed = 0;
    for (std::size_t c = 0; c < outcomes.size(); ++c) {
        report += (outcomes[c].passed ? "PASS " : "FAIL ") + suite.name(c) + "\n";
        report += outcomes[c].reasons;
        passed += outcomes[c].passed ? 1 : 0;
    }
    if (mutants_run) {
        std::vector<std::size_t> survivors;
        int killed = 0;
        int equivalent = 0;
        for (std::size_t i = 0; i < mutants.size(); ++i) {
            killed += results[i].status == mutant_status::killed ? 1 : 0;
            equivalent += results[i].status == mutant_status::equivalent ? 1 : 0;
            if (results[i].status == mutant_status::survived) survivors.push_back(i);
        }
        std::stable_sort(survivors.begin(), survivors.end(), [&](std::size_t a, std::size_t b) {
            return quil::file_line(run, mutants[a].line) < quil::file_line(run, mutants[b].line);
        });
        for (const std::size_t i : survivors) {
            report += file + ":" + std::to_string(quil::file_line(run, mutants[i].line)) +
                      ": note: the cases pass when " + mutants[i].change + " [survived]\n";
        }
        if (equivalent > 0) {
            report += std::to_string(equivalent) +
                      (equivalent == 1 ? " equivalent mutant" : " equivalent mutants") +
                      " left out\n";
        }
        const std::size_t scored = mutants.size() - static_cast<std::size_t>(equivalent);
        report += std::to_string(killed) + " of " + std::to_string(scored) + " mutants killed\n";
    } else {
        report += "mutants not run: the cases must pass on the program first\n";
    }
    report += std::to_string(passed) + " passed, " +
              std::to_string(static_cast<int>(outcomes.size()) - passed) + " failed\n";
    return report;
}

std::string json_report(const std::string& file, const program_cases& suite,
                        const std::vector<case_outcome>& outcomes,
                        const std::vector<mutant>& mutants,
                        const std::vector<mutant_result>& results, const quil::consultation& run) {
    std::string report = "{\"program\":";
    json_name(report, file);
    report += ",\"cases\":";
    json_name(report, suite.case_file());
    report += ",\"results\":[";
    int passed = 0;
    for (std::size_t c = 0; c < outcomes.size(); ++c) {
        report += c == 0 ? "{\"case\":" : ",{\"case\":";
        json_utf8(report, suite.name(c));
        report += outcomes[c].passed ? ",\"passed\":true}" : ",\"passed\":false}";
        passed += outcomes[c].passed ? 1 : 0;
    }
    report += "],\"passed\":" + std::to_string(passed) +
              ",\"failed\":" + std::to_string(static_cast<int>(outcomes.size()) - passed);
    report += ",\"mutants\":[";
    int counts[3] = {};
    for (std::size_t i = 0; i < mutants.size(); ++i) {
        const mutant& m = mutants[i];
        const mutant_result& r = results[i];
        ++counts[static_cast<int>(r.status)];
        report += i == 0 ? "{" : ",{";
        report += "\"line\":" + std::to_string(quil::file_line(run, m.line));
        report += ",\"kind\":\"" + std::string(kind_name(m.kind)) + "\",\"change\":";
        json_utf8(report, m.change);
        report += ",\"status\":\"" + std::string(status_name(r.status)) + "\",\"killed_by\":";
        if (r.killed_by >= 0) {
            json_utf8(report, suite.name(static_cast<std::size_t>(r.killed_by)));
        } else {
            report += "null";
        }
        report += "}";
    }
    report += "],\"killed\":" + std::to_string(counts[0]) +
              ",\"survived\":" + std::to_string(counts[1]) +
              ",\"equivalent\":" + std::to_string(counts[2]) + "}\n";
    return report;
}

}  // namespace

int mutate_command(const test_options& options, const std::string& file, std::FILE* out,
                   std::FILE* err) {
    program_cases suite;
    if (!suite.read(file, options.case_name, err)) return 2;
    quil::consultation& run = loaded_program();

    // The program itself first: each case's result, how far its run reads,
    // and the answers each IF compared.
    std::vector<case_outcome> outcomes;
    std::vector<std::int32_t> reach;
    std::map<std::int32_t, std::vector<std::string>> answers_at;
    std::map<std::int32_t, std::vector<std::size_t>> matched_at;  // the cases, in order
    bool all_pass = true;
    for (std::size_t c = 0; c < suite.size(); ++c) {
        case_outcome outcome;
        std::vector<std::string> given;
        outcome.passed = suite.run(run, c, outcome.reasons, given);
        all_pass = all_pass && outcome.passed;
        reach.push_back(run.current_line);
        for (std::int32_t j = 1; j < run.next_conclusion; ++j) {
            const quil::conclusion_source& source = run.sources[j];
            if (source.matched) {
                std::vector<std::size_t>& cases = matched_at[source.if_line];
                if (cases.empty() || cases.back() != c) cases.push_back(c);
            }
            if (source.answer_number <= 0 ||
                static_cast<std::size_t>(source.answer_number) > given.size())
                continue;
            std::vector<std::string>& answers = answers_at[source.if_line];
            const std::string& answer = given[static_cast<std::size_t>(source.answer_number) - 1];
            if (answers.size() < answers_per_if &&
                std::find(answers.begin(), answers.end(), answer) == answers.end())
                answers.push_back(answer);
        }
        outcomes.push_back(std::move(outcome));
    }

    std::vector<mutant> mutants;
    std::vector<mutant_result> results;
    if (all_pass) {
        mutants = make_mutants(run, answers_at);
        results.resize(mutants.size());
        {
            const quil::exploration paths(run);
            program_course course(run);
            equivalence same(run, paths, course);
            auto table = std::make_unique<quil::consultation>();
            copy_table(run, *table);
            for (std::size_t i = 0; i < mutants.size(); ++i) {
                if (same.holds(mutants[i], *table)) results[i].status = mutant_status::equivalent;
            }
        }
        run_mutants(run, suite, reach, matched_at, mutants, results);
    }
    const std::string report =
        options.format == test_format::json
            ? json_report(file, suite, outcomes, mutants, results, run)
            : text_report(file, suite, outcomes, mutants, results, run, all_pass);
    if (!write_output(out, report, err, "the results")) return 2;
    if (!all_pass) return 1;
    const bool survivor = std::any_of(results.begin(), results.end(), [](const mutant_result& r) {
        return r.status == mutant_status::survived;
    });
    return survivor ? 1 : 0;
}

}  // namespace mq::tools

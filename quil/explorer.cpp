#include "quil/explorer.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "explorer_tables.h"

namespace mq::quil {
namespace {

using explorer_tables::id_table;
using explorer_tables::set_table;
using explorer_tables::waiting_states;

constexpr std::int32_t no_value = -1;

// What the last answer is known to be.
enum class answer_kind : std::uint8_t {
    none,   // no ASK yet: the empty answer
    free,   // asked, and no IF after the ASK matched: it differs from `excluded`
    known,  // an IF after the ASK matched: it equals `value` (no_value: nothing ahead)
};

// One state of the run as far as the rest of the run can tell it apart.
struct state {
    std::int32_t line = 1;
    std::int32_t value = no_value;
    std::int32_t excluded = 0;  // a set of values
    std::int32_t asked = 0;     // a set of questions
    std::int32_t pending_ask = 0;
    std::int32_t recorded = 0;  // a set of the conclusions recorded since the last ASK
    std::int8_t row = first_output_row;
    answer_kind kind = answer_kind::none;
    // The most conclusions a path to this state recorded, up to one more
    // than the conclusions screen shows. No part of the course: states that
    // meet keep the larger count, which some path to both then has.
    std::int8_t conclusions = 0;

    // Equal but for the questions asked: the run goes on alike from both,
    // and what was asked on some path is their union.
    bool same_course(const state& o) const {
        return line == o.line && value == o.value && excluded == o.excluded &&
               pending_ask == o.pending_ask && recorded == o.recorded && row == o.row &&
               kind == o.kind;
    }
    std::uint64_t course_hash() const {
        std::uint64_t h = static_cast<std::uint32_t>(line);
        for (const std::int32_t part : {value, excluded, pending_ask, recorded, std::int32_t{row},
                                        static_cast<std::int32_t>(kind)})
            h = (h ^ static_cast<std::uint32_t>(part)) * 0x100000001B3ull;
        return h;
    }
};

// A hash of a text, each byte as key(byte) gives it.
template <class Key>
std::uint64_t text_hash(std::string_view text, Key key) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : text)
        h = (h ^ static_cast<unsigned char>(key(c))) * 0x100000001B3ull;
    return h;
}

// A slot as C text, up to its terminator.
std::string_view slot_text(const consultation& run, std::int32_t slot) {
    const program_line& line = consultation_line(run, slot);
    return {line, strnlen(line, sizeof(program_line))};
}

// A state waiting for its pass, with the answers that lead to it.
struct work {
    state s;
    std::int32_t answer;

    bool same_course(const work& o) const { return s.same_course(o.s); }
    std::uint64_t course_hash() const { return s.course_hash(); }
};

}  // namespace

// The events of one pass of the engine, as the explorer drives it.
class explorer_events final : public consultation_events {
  public:
    // The tables start with room for the texts of an ordinary program of
    // that many lines (a question every eight lines or so): mq check of make
    // bench's 32,000 lines takes 3.25 ms so, 3.55 ms when they grow from
    // nothing and 3.35 ms when they start twice as large.
    explorer_events(exploration& e, const consultation& run)
        : e_(e), run_(run), questions_(e.lines_.size() / 8), conclusions_(e.lines_.size() / 4) {
        index(run);
    }

    void clear_output() override { current.row = first_output_row; }
    bool pause() override { return true; }
    // The engine hands over a message or a question with its current line
    // on it: that line is read as the operand.
    void print(const program_line&) override {
        line(run_.current_line).operand |= bit(operand_role::message);
    }

    bool ask(const program_line&, char* answer) override {
        // Exploring from one question, the next one ends the path: its
        // answer is another.
        if (e_.until_next_ask_ && asked_) return false;
        asked_ = true;
        const std::int32_t asked = run_.current_line;
        line(asked).operand |= bit(operand_role::question);
        const std::int32_t q = text_id(asked);
        if (q >= 0) {
            if (sets.contains(current.asked, q)) line(ask_slot_).repeated_question = true;
            // Only a question asked again further on needs remembering.
            if (last_question_slot_[static_cast<std::size_t>(q)] > ask_slot_)
                current.asked = sets.with(current.asked, q);
        }
        current.kind = answer_kind::free;
        current.excluded = 0;
        current.value = no_value;
        current.pending_ask = ask_slot_;
        current.recorded = 0;
        answer_node = add_answer(answer_node, asked, no_value);
        std::memcpy(answer, e_.other_answer_.c_str(), e_.other_answer_.size() + 1);
        return true;
    }

    bool decide(const consultation&, std::int32_t if_line, bool matched) override {
        const std::int32_t expected = expected_answer_line(if_line);
        const std::int32_t v = value_of(expected);
        explored_line& here = e_.lines_[static_cast<std::size_t>(if_line)];
        bool outcome = matched;
        if (current.kind == answer_kind::known) {
            if (v != no_value && v == current.value) here.duplicate_if = true;
        } else if (current.kind == answer_kind::free) {
            if (v != no_value && sets.contains(current.excluded, v)) here.duplicate_if = true;
            const bool can_match = v != no_value && matchable_[static_cast<std::size_t>(v)] &&
                                   !sets.contains(current.excluded, v);
            if (choose_match && can_match) {
                outcome = true;
                current.kind = answer_kind::known;
                current.value = v;
                // A known answer is compared by its value alone.
                current.excluded = 0;
                const auto& asked = e_.answers_[static_cast<std::size_t>(answer_node)];
                answer_node = add_answer(asked.parent, asked.question_slot, v);
            } else {
                outcome = false;
                match_possible = can_match;
                // A value no later line holds is dropped from the set anyway.
                if (v != no_value && matchable_[static_cast<std::size_t>(v)] &&
                    last_value_slot_[static_cast<std::size_t>(v)] > expected)
                    current.excluded = sets.with(current.excluded, v);
            }
        }
        // Whether this IF records a conclusion no IF since the last ASK did.
        const std::int32_t c = conclusion_of(if_line, outcome);
        if (c < 0 || !sets.contains(current.recorded, c)) here.adds_conclusion = true;
        if (c >= 0 && last_conclusion_if_[static_cast<std::size_t>(c)] > if_line)
            current.recorded = sets.with(current.recorded, c);
        if (current.conclusions <= conclusion_rows) ++current.conclusions;
        if (!(outcome ? here.if_matched : here.if_differed)) {
            if (outcome) {
                here.if_matched = true;
            } else {
                here.if_differed = true;
            }
            e_.witnesses_.push_back({2 * if_line + (outcome ? 1 : 0), answer_node});
        }
        return outcome;
    }

    void carried_out(const consultation&, std::int32_t slot, keyword k) override {
        explored_line& here = line(slot);
        here.carried_out |= bit(k);
        switch (k) {
            case keyword::print:
                if (current.row >= answer_row) {
                    if (current.row == answer_row) here.screen_overflow = true;
                    current.row = answer_row + 1;
                } else {
                    ++current.row;
                }
                break;
            case keyword::ask:
                if (current.row == answer_row) {
                    here.screen_overflow = true;
                    current.row = answer_row + 1;
                }
                ask_slot_ = slot;
                break;
            case keyword::if_answer:
                line(expected_answer_line(slot)).operand |= bit(operand_role::expected_answer);
                if (current.kind == answer_kind::none) here.if_before_ask = true;
                if (current.pending_ask != 0) {
                    line(current.pending_ask).answer_compared = true;
                    current.pending_ask = 0;
                }
                break;
            case keyword::conclusions:
                if (current.conclusions > conclusion_rows) here.too_many_conclusions = true;
                break;
            case keyword::cls:
            case keyword::pause:
                break;
        }
    }

    void passed_over(const consultation&, std::int32_t slot) override {
        line(slot).passed_over = true;
    }

    void recorded(const consultation&, const conclusion_source& source) override {
        line(source.conclusion_line).operand |= bit(operand_role::conclusion);
    }

    // Sets the engine up for a pass from s.
    void begin(consultation& run, const state& s, std::int32_t answer, bool match) {
        current = s;
        answer_node = answer;
        choose_match = match;
        match_possible = false;
        run.current_line = s.line;
        run.next_conclusion = 1;
        const std::string_view typed = s.kind == answer_kind::none ? std::string_view()
                                       : s.kind == answer_kind::known && s.value != no_value
                                           ? e_.value_texts_[static_cast<std::size_t>(s.value)]
                                           : std::string_view(e_.other_answer_);
        std::copy(typed.begin(), typed.end(), run.typed_answer);
        run.typed_answer[typed.size()] = '\0';
    }

    // Writes the state after the pass into s, with only what lies ahead of
    // its line kept. Field by field: the pass has just written `current` a
    // field at a time, and a copy of it whole would wait for those writes;
    // mq check of make bench's 32,000 lines takes 3.31 ms so, 3.41 ms with
    // a whole copy.
    void after(std::int32_t next, state& s) {
        auto last_value = [&](std::int32_t v) {
            return last_value_slot_[static_cast<std::size_t>(v)];
        };
        auto last_question = [&](std::int32_t q) {
            return last_question_slot_[static_cast<std::size_t>(q)] + 1;
        };
        s.line = next;
        s.kind = current.kind;
        s.row = current.row;
        s.pending_ask = current.pending_ask;
        s.conclusions = current.conclusions;
        s.recorded = sets.still_ahead(current.recorded, next, [&](std::int32_t c) {
            return last_conclusion_if_[static_cast<std::size_t>(c)] + 1;
        });
        s.excluded = sets.still_ahead(current.excluded, next, last_value);
        s.asked = sets.still_ahead(current.asked, next, last_question);
        const bool forgotten = current.kind == answer_kind::known && current.value != no_value &&
                               last_value(current.value) <= next;
        s.value = forgotten ? no_value : current.value;
    }

    state current;
    std::int32_t answer_node = -1;
    std::size_t ask_lines = 0;  // of the program: each ASK or IF line carried out adds a record
    std::size_t if_lines = 0;
    bool choose_match = false;
    bool match_possible = false;
    set_table sets;

  private:
    explored_line& line(std::int32_t slot) {
        static explored_line outside;
        if (slot < 0 || static_cast<std::size_t>(slot) >= e_.lines_.size()) {
            outside = {};
            return outside;
        }
        return e_.lines_[static_cast<std::size_t>(slot)];
    }

    std::int32_t add_answer(std::int32_t parent, std::int32_t question, std::int32_t value) {
        e_.answers_.push_back({parent, question, value});
        return static_cast<std::int32_t>(e_.answers_.size() - 1);
    }

    // The id a slot's text has: the value of an expected answer (the slot
    // after an IF line) or the question of a question line (the slot after
    // an ASK line). A slot follows one line, so it is never both.
    std::int32_t text_id(std::int32_t slot) const {
        return slot > 0 && static_cast<std::size_t>(slot) < slot_text_id_.size()
                   ? slot_text_id_[static_cast<std::size_t>(slot)]
                   : -1;
    }
    std::int32_t value_of(std::int32_t expected_slot) const { return text_id(expected_slot); }

    // Every slot that can stand as an expected answer gets the id of its
    // text as the engine's comparison tells texts apart: hashed by the bytes
    // it compares, found equal by the comparison itself. Every question line
    // after an ASK line gets the id of its text.
    void index(const consultation& run) {
        const std::size_t size = e_.lines_.size();
        slot_text_id_.assign(size, -1);
        conclusion_id_.assign(size + 2, -1);
        id_table values(size / 8);
        std::vector<std::int32_t> value_slot;  // a slot holding each value
        // Only the line after an IF line is ever compared as an expected
        // answer, and only the line after an ASK line asked as a question.
        constexpr std::string_view ask = keyword_text(keyword::ask);
        constexpr std::string_view if_answer = keyword_text(keyword::if_answer);
        for (std::int32_t slot = 2; static_cast<std::size_t>(slot) < size; ++slot) {
            const program_line& before = consultation_line(run, slot - 1);
            if (is_keyword_line(before, ask)) {
                ++ask_lines;
                index_question(run, slot - 1);
            }
            if (!is_keyword_line(before, if_answer)) continue;
            ++if_lines;
            index_conclusions(run, slot - 1);
            const std::int32_t expected = expected_answer_line(slot - 1);
            if (static_cast<std::size_t>(expected) >= size) continue;
            const std::string_view text = slot_text(run, expected);
            if (text.empty() || text.back() != '\n') continue;
            const std::string answer(text.substr(0, text.size() - 1));
            const std::int32_t v = values.find_or_add(
                text_hash(answer, compared_byte),
                [&](std::int32_t id) {
                    return answer_matches(
                        answer.c_str(),
                        consultation_line(run, value_slot[static_cast<std::size_t>(id)]));
                },
                [&] {
                    value_slot.push_back(expected);
                    e_.value_texts_.push_back(answer);
                    matchable_.push_back(why_never_matched(consultation_line(run, expected)) ==
                                         never_matched::no);
                    last_value_slot_.push_back(expected);
                    return static_cast<std::int32_t>(value_slot.size() - 1);
                });
            slot_text_id_[static_cast<std::size_t>(expected)] = static_cast<text_id_type>(v);
            last_value_slot_[static_cast<std::size_t>(v)] = expected;
        }
        // The answer for "anything else": one that equals no expected answer.
        // Dashes of a growing length; 39 of them can equal no line at all.
        std::string other;
        auto is_value = [&](const std::string& candidate) {
            for (const std::int32_t known : value_slot) {
                if (answer_matches(candidate.c_str(), consultation_line(run, known))) return true;
            }
            return false;
        };
        while (other.size() < 39 && is_value(other))
            other += '-';
        e_.other_answer_ = other;
    }

    // Each conclusion the IF at if_slot can record gets the id of its text,
    // the whole slot as the run copies it.
    void index_conclusions(const consultation& run, std::int32_t if_slot) {
        for (const bool matched : {false, true}) {
            const program_line& text = consultation_line(run, recorded_line(if_slot, matched));
            // Hashed up to the terminator, found equal in the whole slot.
            const std::string_view shown(text, strnlen(text, sizeof(program_line)));
            const std::int32_t c = conclusions_.find_or_add(
                text_hash(shown, [](char b) { return b; }),
                [&](std::int32_t id) {
                    return std::memcmp(conclusion_texts_[static_cast<std::size_t>(id)], text,
                                       sizeof(program_line)) == 0;
                },
                [&] {
                    conclusion_texts_.push_back(&text);
                    last_conclusion_if_.push_back(if_slot);
                    return static_cast<std::int32_t>(conclusion_texts_.size() - 1);
                });
            last_conclusion_if_[static_cast<std::size_t>(c)] = if_slot;
            conclusion_id_[static_cast<std::size_t>(recorded_line(if_slot, matched))] =
                static_cast<text_id_type>(c);
        }
    }
    std::int32_t conclusion_of(std::int32_t if_slot, bool matched) const {
        const auto at = static_cast<std::size_t>(recorded_line(if_slot, matched));
        return if_slot > 0 && at < conclusion_id_.size() ? conclusion_id_[at] : -1;
    }

    // The question after the ASK line at slot gets the id of its exact text.
    void index_question(const consultation& run, std::int32_t slot) {
        const std::string_view question = slot_text(run, slot + 1);
        const std::int32_t q = questions_.find_or_add(
            text_hash(question, [](char c) { return c; }),
            [&](std::int32_t id) {
                return slot_text(run, question_slot_[static_cast<std::size_t>(id)]) == question;
            },
            [&] {
                question_slot_.push_back(slot + 1);
                last_question_slot_.push_back(slot);
                return static_cast<std::int32_t>(question_slot_.size() - 1);
            });
        slot_text_id_[static_cast<std::size_t>(slot + 1)] = static_cast<text_id_type>(q);
        last_question_slot_[static_cast<std::size_t>(q)] = slot;
    }

    exploration& e_;
    const consultation& run_;
    // Two bytes a slot: there are fewer texts than half the slots, since
    // each one follows an IF or an ASK line.
    using text_id_type = std::int16_t;
    static_assert(program_slots / 2 < INT16_MAX);
    std::vector<text_id_type> slot_text_id_;
    std::vector<bool> matchable_;
    std::vector<std::int32_t> last_value_slot_;
    id_table questions_;
    std::vector<std::int32_t> question_slot_;       // the question line of each question id
    std::vector<std::int32_t> last_question_slot_;  // the last ASK line asking it
    id_table conclusions_;
    std::vector<const program_line*> conclusion_texts_;  // a slot holding each conclusion
    std::vector<std::int32_t> last_conclusion_if_;       // the last IF that can record it
    // By slot an IF records; -1 for none. Each id is the text of one slot,
    // so there are fewer than the slots.
    std::vector<text_id_type> conclusion_id_;
    static_assert(program_slots + 8 < INT16_MAX);
    std::int32_t ask_slot_ = 0;
    bool asked_ = false;  // some pass carried out an ASK
};

exploration::exploration(consultation& run) {
    explore(run);
}

exploration::exploration(consultation& run, std::int32_t ask_line)
    : start_line_(ask_line), until_next_ask_(true) {
    explore(run);
}

std::vector<comparing_if> ifs_comparing_answer(consultation& run, std::int32_t ask_line) {
    // What the exploration's passes change of run, kept to be put back:
    // each pass starts at conclusion 1 and records at most one.
    const std::int32_t current_line = run.current_line;
    const std::int32_t answers_given = run.answers_given;
    const std::int32_t last_question_line = run.last_question_line;
    const std::int32_t next_conclusion = run.next_conclusion;
    char typed_answer[typed_answer_size];
    std::memcpy(typed_answer, run.typed_answer, sizeof typed_answer);
    program_line first_conclusion;
    std::memcpy(first_conclusion, run.conclusions[1], sizeof first_conclusion);
    const conclusion_source first_source = run.sources[1];

    std::vector<comparing_if> found;
    if (is_keyword_line(consultation_line(run, ask_line), keyword_text(keyword::ask))) {
        const exploration paths(run, ask_line);
        for (std::int32_t slot = ask_line; slot < paths.next_line(); ++slot) {
            const explored_line& here = paths.line(slot);
            if ((here.carried_out & bit(keyword::if_answer)) == 0) continue;
            found.push_back({slot, here.if_matched, here.if_differed});
        }
    }

    run.current_line = current_line;
    run.answers_given = answers_given;
    run.last_question_line = last_question_line;
    run.next_conclusion = next_conclusion;
    std::memcpy(run.typed_answer, typed_answer, sizeof typed_answer);
    std::memcpy(run.conclusions[1], first_conclusion, sizeof first_conclusion);
    run.sources[1] = first_source;
    return found;
}

void exploration::explore(consultation& run) {
    next_line_ = std::clamp(run.next_line, 0, program_slots);
    const std::size_t size = static_cast<std::size_t>(next_line_) + 5;
    lines_.assign(size, explored_line{});
    witnesses_.clear();
    start_consultation(run);
    explorer_events events(*this, run);
    // Room for the records an ordinary program makes, where a line is taken
    // from two states or so; room is touched only as it is used.
    answers_.reserve(2 * (events.ask_lines + events.if_lines));
    witnesses_.reserve(2 * events.if_lines);

    // The states still to take a pass from, by the line they begin at. A
    // pass always moves on to a later line, and at most max_pass_advance
    // lines on, so the lines are taken in order and only the few just ahead
    // hold states: a ring of buckets, one a line, holds them.
    // Each line's states whose answer may be any other come first, so that a
    // branch that "any other answer" takes gets that answer as its witness.
    constexpr std::int32_t ring = 8;
    static_assert(ring > max_pass_advance && (ring & (ring - 1)) == 0);
    waiting_states<work> waiting[ring][2];  // [line][answer known]
    std::size_t pending = 0;
    const std::int32_t last_line = run.next_line - 1;
    std::int32_t line = 1;
    auto bucket_of = [&](std::int32_t at, answer_kind kind) -> waiting_states<work>& {
        return waiting[static_cast<std::size_t>(at & (ring - 1))]
                      [kind == answer_kind::known ? 1 : 0];
    };
    // The state after a pass that goes on at line next, unless one that
    // takes the same course waits already: that one then takes the questions
    // asked on this path as well. A state that begins at or after the last
    // line takes no pass: the run goes past the end there. The state is made
    // in its place in the bucket, and taken out again when it is not new.
    auto add_next = [&](std::int32_t next) {
        if (next >= last_line) {
            past_end_reached_ = true;
            return;
        }
        waiting_states<work>& bucket = bucket_of(next, events.current.kind);
        work& fresh = bucket.states.emplace_back();
        events.after(next, fresh.s);
        fresh.answer = events.answer_node;
        const std::int32_t same = bucket.same_as_last();
        if (same < 0) {
            bucket.keep_last();
            ++pending;
            return;
        }
        state& waiting_one = bucket.states[static_cast<std::size_t>(same)].s;
        waiting_one.asked = events.sets.joined(waiting_one.asked, fresh.s.asked);
        waiting_one.conclusions = std::max(waiting_one.conclusions, fresh.s.conclusions);
        bucket.states.pop_back();
    };
    // One pass from w, the first open IF after an ASK taken as matching when
    // match is set; true when an answer could have matched where it differed.
    auto pass = [&](const work& w, bool match) {
        events.begin(run, w.s, w.answer, match);
        lines_[static_cast<std::size_t>(w.s.line)].examined = true;
        ++passes_;
        const step_result result = consult_line(run, events);
        const bool could_match = events.match_possible;
        if (result == step_result::conclusions) conclusions_reached_ = true;
        if (result == step_result::next_line) add_next(run.current_line);
        return could_match;
    };
    if (last_line > start_line_) {
        state first;
        first.line = start_line_;
        bucket_of(start_line_, answer_kind::none).states.push_back({first, -1});
        pending = 1;
    } else {
        past_end_reached_ = true;
    }
    for (line = start_line_; pending > 0; ++line) {
        // Passes add only to later lines, so the buckets hold still meanwhile.
        for (waiting_states<work>& bucket : waiting[static_cast<std::size_t>(line & (ring - 1))]) {
            for (const work& w : bucket.states) {
                if (pass(w, false)) pass(w, true);
            }
            pending -= bucket.states.size();
            bucket.clear();
        }
    }
    sets_made_ = static_cast<std::int64_t>(events.sets.count());
}

std::vector<witness_answer> exploration::witness(std::int32_t if_slot, bool matched) const {
    std::vector<witness_answer> answers;
    if (!if_branch(if_slot, matched)) return answers;
    if (!witnesses_sorted_) {
        std::sort(witnesses_.begin(), witnesses_.end());
        witnesses_sorted_ = true;
    }
    const auto found = std::lower_bound(witnesses_.begin(), witnesses_.end(),
                                        branch_witness{2 * if_slot + (matched ? 1 : 0), -1});
    for (std::int32_t node = found->answer; node >= 0;
         node = answers_[static_cast<std::size_t>(node)].parent) {
        const answer_node& a = answers_[static_cast<std::size_t>(node)];
        answers.push_back({a.question_slot, a.value == no_value
                                                ? other_answer_
                                                : value_texts_[static_cast<std::size_t>(a.value)]});
    }
    std::reverse(answers.begin(), answers.end());
    return answers;
}

}  // namespace mq::quil

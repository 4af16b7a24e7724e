// The explorer: every path a consultation of a loaded program can take,
// found by running the engine's own consult_line over and over, so that the
// tools that reason about a program (mq check, mq test, mq graph) hold no
// second model of QUIL's rules.
//
// A path is a run fed some answers. The explorer starts a run at line 1 and,
// at each IF the engine carries out, lets the engine's decision hook take
// each outcome that some answer can give: before any ASK the answer is empty,
// so only the engine's own comparison counts; after an ASK, an answer can
// equal any expected answer that an answer can be typed for and that no
// earlier IF after the same ASK turned down, or differ from all of them.
//
// States are told apart by the line a pass begins at and a small summary of
// what the rest of the run can still depend on: which expected answer the
// last answer is known to equal (if any), the expected answers it is known
// to differ from, the ASK whose answer no IF compared yet, the screen row
// of the next text, the questions already asked and the conclusions
// recorded since the last ASK. Only expected answers, questions and
// conclusions that still occur further on are kept, so an ordinary program
// of N lines takes O(N) passes. How many conclusions a path recorded is
// carried along, the largest where paths meet, for the conclusions screen.
//
// In short:
//   exploration e(run)          explores the program loaded in run (a
//                               consultation after load_consultation); run
//                               serves as scratch: its current line, answer
//                               and conclusions change, its table does not
//   e.line(slot)                what the paths do at a slot (explored_line)
//   e.if_branch(slot, matched)  whether some path takes that outcome of the
//                               IF at slot; witness(slot, matched) gives the
//                               answers that take it
//   e.conclusions_reached()     some path reaches a CONCLUSIONS line
//   e.past_end_reached()        some path runs past the last line
// Slots are the engine's line numbers; file_line(run, slot) maps them to the
// file's lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quil/consultation.h"

namespace mq::quil {

// What a slot is read as when it is not examined as a statement.
enum class operand_role : std::uint8_t { message, question, expected_answer, conclusion };

constexpr std::uint8_t bit(keyword k) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(k));
}
constexpr std::uint8_t bit(operand_role r) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(r));
}

// What the paths do at one slot; every flag means "on some path".
// Kept to four bytes, flags as single bits: there is one for every line of
// the program, and a fresh process pays for each page it touches.
struct explored_line {
    std::uint8_t carried_out;  // bit(keyword) of each statement carried out here
    std::uint8_t operand;      // bit(operand_role) of each way it is read as an operand
    bool examined : 1;         // a pass of the statement loop begins here
    bool passed_over : 1;      // ...and finds no keyword line, so nothing happens
    bool if_before_ask : 1;    // an IF carried out here before any ASK
    bool duplicate_if : 1;     // an IF whose expected answer an earlier IF after the same ASK had
    bool adds_conclusion : 1;  // an IF that records a conclusion no IF since the last ASK recorded
    bool screen_overflow : 1;  // a PRINT or ASK writing on the answer row or below since the last
                               // CLS
    bool repeated_question : 1;     // an ASK whose question text was asked before on the path
    bool answer_compared : 1;       // an ASK whose answer some IF compares
    bool too_many_conclusions : 1;  // a CONCLUSIONS reached with more than conclusion_rows recorded
    bool if_differed : 1;           // an IF here that turned an answer down
    bool if_matched : 1;            // an IF here that matched one
};
static_assert(sizeof(explored_line) == 4);

// One answer of a witness: the question it answers and the text to type.
struct witness_answer {
    std::int32_t question_slot;
    std::string answer;  // code page 437 bytes, at most typed_answer_size - 1
};

// An IF that compares the answer to one question, and which outcomes some
// answer can give it there.
struct comparing_if {
    std::int32_t if_line;  // the IF's slot
    bool can_match;        // some answer equals its expected answer
    bool can_differ;       // some answer differs from it
};

// The IFs that compare the answer to the ASK whose keyword line is at
// ask_line, on some path from that ASK until the next ASK or the end of
// the run, in slot order: the engine run from there with the explorer's
// rules. run holds the loaded program and may be a consultation under way
// (at that ASK's prompt, say): it is left exactly as it was. Allocates the
// exploration's tables.
std::vector<comparing_if> ifs_comparing_answer(consultation& run, std::int32_t ask_line);

class exploration {
  public:
    explicit exploration(consultation& run);

    // Slots 0 to next_line + 4; anything else reads as never reached.
    const explored_line& line(std::int32_t slot) const {
        static constexpr explored_line never = {};
        return slot >= 0 && static_cast<std::size_t>(slot) < lines_.size()
                   ? lines_[static_cast<std::size_t>(slot)]
                   : never;
    }
    bool if_branch(std::int32_t if_slot, bool matched) const {
        return matched ? line(if_slot).if_matched : line(if_slot).if_differed;
    }
    // The answers, one per ASK on the path in order, that take the IF at
    // if_slot to that outcome when a concrete run is fed them; empty when
    // the outcome is not feasible or needs no answer. A run fed a witness may
    // ask further questions after the IF.
    std::vector<witness_answer> witness(std::int32_t if_slot, bool matched) const;
    bool conclusions_reached() const { return conclusions_reached_; }
    bool past_end_reached() const { return past_end_reached_; }
    // The answer the explorer types where any answer that matches nothing
    // will do: it equals no expected answer of the program.
    const std::string& other_answer() const { return other_answer_; }
    // How many passes of the engine the exploration took, and how many sets
    // of expected answers and of questions it made to tell states apart.
    std::int64_t passes() const { return passes_; }
    std::int64_t sets_made() const { return sets_made_; }

    // The slots of the table: next_line of the loaded program.
    std::int32_t next_line() const { return next_line_; }

  private:
    friend class explorer_events;
    friend std::vector<comparing_if> ifs_comparing_answer(consultation& run,
                                                          std::int32_t ask_line);
    // Explores from the ASK at ask_line instead of line 1, until the next ASK.
    exploration(consultation& run, std::int32_t ask_line);
    struct answer_node {
        std::int32_t parent;         // the answer before it; -1 for none
        std::int32_t question_slot;  // the question it answers
        std::int32_t value;          // the expected answer it equals; -1 for the other answer
    };
    // The answers that first took an IF to one outcome; one for each bit of
    // outcome of each IF, in the order found. The first call of witness() sorts
    // them by slot and outcome: mq check asks for none, and skips the sort.
    struct branch_witness {
        std::int32_t branch;  // the IF's slot, twice, and 1 for the matching outcome
        std::int32_t answer;  // an answer_node, -1 for none
        bool operator<(const branch_witness& o) const { return branch < o.branch; }
    };
    void explore(consultation& run);

    std::int32_t start_line_ = 1;     // where the paths begin
    bool until_next_ask_ = false;     // a path ends at the first ASK after the start
    std::int32_t next_line_ = 0;
    std::vector<explored_line> lines_;
    mutable std::vector<branch_witness> witnesses_;
    mutable bool witnesses_sorted_ = false;
    std::vector<answer_node> answers_;
    std::vector<std::string> value_texts_;  // each expected answer as first written
    std::string other_answer_;
    bool conclusions_reached_ = false;
    bool past_end_reached_ = false;
    std::int64_t passes_ = 0;
    std::int64_t sets_made_ = 0;
};

}  // namespace mq::quil

// The lines typed at one kind of prompt, newest last, for Up and Down to
// recall. Fixed memory for the whole run: when it is full, the oldest lines
// make room.
#pragma once

#include <string_view>

namespace mq {

class line_history {
  public:
    static constexpr int max_lines = 100;
    static constexpr int max_bytes = 16384;

    // Keeps a typed line. An empty line and a repeat of the newest line are
    // not kept again; nor is a line longer than the whole memory. The lines
    // kept hold at most max_bytes together.
    void add(std::string_view line);

    int count() const { return count_; }
    // A kept line by age: 0 is the newest, count() - 1 the oldest.
    std::string_view line(int age) const;

    void clear() {
        count_ = 0;
        used_ = 0;
    }

  private:
    void drop_oldest();
    int index_of(int age) const { return (oldest_ + count_ - 1 - age) % max_lines; }

    // Both the lines and their bytes are rings, so that making room moves
    // nothing: a line goes in after the newest, or at the start of the bytes
    // when it does not fit before their end. Twice the room the lines may
    // hold keeps each line in one piece without dropping more than the
    // limit asks. Only the kept lines are ever read, so the arrays need no
    // initial value: a history in static storage then costs no page until
    // lines are kept in it.
    int count_ = 0;
    int oldest_ = 0;  // ring index of the oldest line
    int used_ = 0;    // bytes of the kept lines together
    int begins_[max_lines];
    int lengths_[max_lines];
    char bytes_[2 * max_bytes];
};

}  // namespace mq

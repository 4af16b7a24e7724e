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
    // not kept again; nor is a line longer than the whole memory.
    void add(std::string_view line);

    int count() const { return count_; }
    // A kept line by age: 0 is the newest, count() - 1 the oldest.
    std::string_view line(int age) const;

    void clear() { count_ = 0; }

  private:
    void drop_oldest();

    // Only the first count_ lines are ever read, so the arrays need no
    // initial value: a history in static storage then costs no page until
    // lines are kept in it.
    int count_ = 0;
    int ends_[max_lines];  // line i is bytes_[ends_[i - 1] .. ends_[i]), oldest first
    char bytes_[max_bytes];
};

}  // namespace mq

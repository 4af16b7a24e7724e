/*
 * Packs lines end to end in one byte buffer, oldest first, with ends_ marking where each stops;
 * add evicts from the front to make room.
 */
#include "toolkit/line_history.h"

#include <cstring>

namespace mq {

// Age 0 is the newest and age must stay below count_; a later add may overwrite the viewed bytes.
std::string_view line_history::line(int age) const {
    const int index = count_ - 1 - age;
    const int begin = index > 0 ? ends_[index - 1] : 0;
    return std::string_view(bytes_ + begin, static_cast<std::size_t>(ends_[index] - begin));
}

void line_history::drop_oldest() {
    const int first = ends_[0];
    const int used = ends_[count_ - 1];
    std::memmove(bytes_, bytes_ + first, static_cast<std::size_t>(used - first));
    // Ends 3, 7, 12 become 4, 9.
    for (int i = 1; i < count_; ++i)
        ends_[i - 1] = ends_[i] - first;
    --count_;
}

void line_history::add(std::string_view line) {
    const int length = static_cast<int>(line.size());
    if (length == 0 || line.size() > max_bytes) return;
    if (count_ > 0 && this->line(0) == line) return;
    // The size check above means an emptied buffer has room.
    while (count_ == max_lines || (count_ > 0 && ends_[count_ - 1] + length > max_bytes))
        drop_oldest();
    const int begin = count_ > 0 ? ends_[count_ - 1] : 0;
    line.copy(bytes_ + begin, line.size());
    ends_[count_++] = begin + length;
}

}  // namespace mq

#include "toolkit/line_history.h"

namespace mq {

std::string_view line_history::line(int age) const {
    const int index = index_of(age);
    return std::string_view(bytes_ + begins_[index], static_cast<std::size_t>(lengths_[index]));
}

void line_history::drop_oldest() {
    used_ -= lengths_[oldest_];
    oldest_ = (oldest_ + 1) % max_lines;
    --count_;
}

void line_history::add(std::string_view line) {
    const int length = static_cast<int>(line.size());
    if (length == 0 || line.size() > max_bytes) return;
    if (count_ > 0 && this->line(0) == line) return;
    while (count_ == max_lines || (count_ > 0 && used_ + length > max_bytes))
        drop_oldest();
    int begin = 0;
    if (count_ > 0) {
        const int newest = index_of(0);
        begin = begins_[newest] + lengths_[newest];
        if (begin + length > static_cast<int>(sizeof bytes_)) begin = 0;
    }
    // The oldest lines lie next after the place, in the ring's order: any of
    // them the new line would cover goes. With twice the room this never
    // happens in practice; it keeps every kept line whole all the same.
    while (count_ > 0 && begins_[oldest_] < begin + length &&
           begin < begins_[oldest_] + lengths_[oldest_])
        drop_oldest();
    line.copy(bytes_ + begin, line.size());
    const int index = (oldest_ + count_) % max_lines;
    begins_[index] = begin;
    lengths_[index] = length;
    used_ += length;
    ++count_;
}

}  // namespace mq

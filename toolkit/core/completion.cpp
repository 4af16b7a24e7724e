#include "toolkit/completion.h"

#include <algorithm>

namespace mq {

void name_list::clear() {
    count_ = 0;
    used_ = 0;
    overflowed_ = false;
}

void name_list::add(std::string_view name) {
    if (count_ == max_names || name.size() > static_cast<std::size_t>(pool_size - used_)) {
        overflowed_ = true;
        return;
    }
    name.copy(pool_ + used_, name.size());
    entries_[count_++] = entry{used_, static_cast<int>(name.size())};
    used_ += static_cast<int>(name.size());
}

std::string_view name_list::name(int index) const {
    const entry& e = entries_[index];
    return std::string_view(pool_ + e.start, static_cast<std::size_t>(e.length));
}

void name_list::sort() {
    const auto text = [this](const entry& e) {
        return std::string_view(pool_ + e.start, static_cast<std::size_t>(e.length));
    };
    std::sort(entries_, entries_ + count_,
              [&text](const entry& a, const entry& b) { return text(a) < text(b); });
}

int name_list::common_length() const {
    if (count_ == 0) return 0;
    const std::string_view first = name(0);
    std::size_t common = first.size();
    for (int i = 1; i < count_; ++i) {
        const std::string_view other = name(i);
        common = std::min(common, other.size());
        const auto differ =
            std::mismatch(first.begin(), first.begin() + static_cast<long>(common), other.begin());
        common = static_cast<std::size_t>(differ.first - first.begin());
    }
    return static_cast<int>(common);
}

}  // namespace mq

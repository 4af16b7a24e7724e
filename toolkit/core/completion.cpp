/*
 * Packs candidate names end to end in one fixed pool, with an entry holding each one's start and
 * length. Adding a name also narrows the start they share, so that length is ready without another
 * pass. Sorting reorders the entries alone; the pooled text stays put.
 */
#include "toolkit/completion.h"

#include <algorithm>

namespace mq {

void name_list::clear(int longest) {
    longest_ = longest;
    // common_ may stay stale: it reads as 0 while the list is empty, and the first name kept sets
    // it.
    count_ = 0;
    used_ = 0;
    overflowed_ = false;
}

void name_list::add(std::string_view name) {
    if (name.size() > static_cast<std::size_t>(std::max(longest_, 0))) return;
    if (count_ > 0) {
        // The order of the names does not change what they share, so the
        // first one kept, wherever sorting puts it, measures every later one.
        const std::string_view kept = this->name(0);
        // The shared length can only shrink: after "report", adding "readme" compares six bytes,
        // differs at index 2 and leaves 2.
        const std::size_t most =
            std::min({static_cast<std::size_t>(common_), kept.size(), name.size()});
        const auto differ =
            std::mismatch(kept.begin(), kept.begin() + static_cast<long>(most), name.begin());
        common_ = static_cast<int>(differ.first - kept.begin());
    }
    // Tested after the narrowing above, so a name without room still shortens the shared start.
    if (count_ == max_names || name.size() > static_cast<std::size_t>(pool_size - used_)) {
        overflowed_ = true;
        return;
    }
    if (count_ == 0) common_ = static_cast<int>(name.size());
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

}  // namespace mq

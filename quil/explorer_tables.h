// The containers the explorer keeps its states in: a table of ids found by
// hash, small sets each stored once, and the states waiting at one line.
// They know nothing of QUIL; the explorer gives them its own comparisons.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mq::quil::explorer_tables {

// An open-addressing table of ids, for the texts and sets the explorer
// meets: find_or_add(hash, same, add) gives the id of the entry that `same`
// accepts, or the one `add` makes. It allocates only when it grows.
class id_table {
  public:
    explicit id_table(std::size_t expected = 0) {
        std::size_t capacity = 64;
        while (capacity < expected * 2)
            capacity *= 2;
        entries_.assign(capacity, entry{0, -1});
    }

    template <class Same, class Add>
    std::int32_t find_or_add(std::uint64_t full_hash, Same same, Add add) {
        const auto hash = static_cast<std::uint32_t>(mixed(full_hash));
        if ((count_ + 1) * 2 > entries_.size()) grow();
        std::size_t at = static_cast<std::size_t>(hash) & (entries_.size() - 1);
        for (;; at = (at + 1) & (entries_.size() - 1)) {
            entry& e = entries_[at];
            if (e.id < 0) {
                e = {hash, add()};
                ++count_;
                return e.id;
            }
            if (e.hash == hash && same(e.id)) return e.id;
        }
    }

  private:
    // Eight bytes an entry: the low half of the hash tells most entries
    // apart before `same` is asked, and picks the place on a grow.
    struct entry {
        std::uint32_t hash;
        std::int32_t id;
    };
    // Spreads every bit of a hash over the low bits that pick the entry.
    static std::uint64_t mixed(std::uint64_t h) {
        h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
        h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
        return h ^ (h >> 31);
    }
    void grow() {
        std::vector<entry> old(std::max<std::size_t>(64, entries_.size() * 2), entry{0, -1});
        old.swap(entries_);
        for (const entry& e : old) {
            if (e.id < 0) continue;
            std::size_t at = static_cast<std::size_t>(e.hash) & (entries_.size() - 1);
            while (entries_[at].id >= 0)
                at = (at + 1) & (entries_.size() - 1);
            entries_[at] = e;
        }
    }
    std::vector<entry> entries_;
    std::size_t count_ = 0;
};

// Small sets of ids, each stored once; set 0 is the empty set.
class set_table {
  public:
    set_table() { sets_.emplace_back(); }

    const std::vector<std::int32_t>& members(std::int32_t id) const {
        return sets_[static_cast<std::size_t>(id)];
    }
    bool contains(std::int32_t id, std::int32_t member) const {
        if (id == 0) return false;
        const auto& m = members(id);
        return std::binary_search(m.begin(), m.end(), member);
    }
    std::int32_t with(std::int32_t id, std::int32_t member) {
        // A set of one member, the most common kind, is found by its member.
        if (id == 0) {
            if (static_cast<std::size_t>(member) >= singletons_.size())
                singletons_.resize(static_cast<std::size_t>(member) + 1, 0);
            std::int32_t& singleton = singletons_[static_cast<std::size_t>(member)];
            if (singleton == 0) {
                scratch_.assign(1, member);
                singleton = intern();
            }
            return singleton;
        }
        if (contains(id, member)) return id;
        const auto& m = members(id);
        scratch_.assign(m.begin(), m.end());
        scratch_.insert(std::upper_bound(scratch_.begin(), scratch_.end(), member), member);
        return intern();
    }
    // How many sets were made, the empty one with them.
    std::size_t count() const { return sets_.size(); }

    // The members of both.
    std::int32_t joined(std::int32_t a, std::int32_t b) {
        if (a == b || b == 0) return a;
        if (a == 0) return b;
        const std::vector<std::int32_t> more = members(b);  // with() may move the sets
        for (const std::int32_t member : more)
            a = with(a, member);
        return a;
    }
    // The members whose last occurrence still lies ahead of line.
    template <class Last>
    std::int32_t still_ahead(std::int32_t id, std::int32_t line, const Last& last) {
        if (id == 0) return 0;
        const auto& m = members(id);
        if (std::all_of(m.begin(), m.end(), [&](std::int32_t v) { return last(v) > line; }))
            return id;
        scratch_.clear();
        for (const std::int32_t v : m) {
            if (last(v) > line) scratch_.push_back(v);
        }
        return intern();
    }

  private:
    static std::uint64_t hash_of(const std::vector<std::int32_t>& v) {
        std::uint64_t h = v.size();
        for (const std::int32_t x : v)
            h = (h ^ static_cast<std::uint32_t>(x)) * 0x100000001B3ull;
        return h;
    }
    // The set in scratch_: each set is stored once, in sets_, and the table
    // finds it by its members; only a new set is copied.
    std::int32_t intern() {
        if (scratch_.empty()) return 0;
        return ids_.find_or_add(
            hash_of(scratch_),
            [&](std::int32_t id) { return sets_[static_cast<std::size_t>(id)] == scratch_; },
            [&] {
                sets_.push_back(scratch_);
                return static_cast<std::int32_t>(sets_.size() - 1);
            });
    }
    std::vector<std::vector<std::int32_t>> sets_;
    std::vector<std::int32_t> scratch_;     // the set being made, kept for its room
    std::vector<std::int32_t> singletons_;  // the set of each member alone; 0 until made
    id_table ids_;
};

// The states waiting at one line. Most lines hold one or two, looked
// through in turn; a line that holds many finds them by their hash. An Item
// has same_course(other) and course_hash(), which agree.
template <class Item>
class waiting_states {
  public:
    std::vector<Item> states;

    // The index of a state other than the last that takes the same course
    // as the last, or -1.
    std::int32_t same_as_last() {
        const Item& s = states.back();
        const auto last = static_cast<std::int32_t>(states.size() - 1);
        if (index_.empty() && states.size() <= few) {
            for (std::int32_t i = 0; i < last; ++i) {
                if (states[static_cast<std::size_t>(i)].same_course(s)) return i;
            }
            return -1;
        }
        if (index_.size() < 2 * states.size()) rebuild(last);
        for (std::size_t at = slot_of(s);; at = (at + 1) & (index_.size() - 1)) {
            const std::int32_t i = index_[at];
            if (i < 0) return -1;
            if (states[static_cast<std::size_t>(i)].same_course(s)) return i;
        }
    }
    // Keeps the last state, which same_as_last() found nowhere else.
    void keep_last() {
        if (index_.empty()) return;
        std::size_t at = slot_of(states.back());
        while (index_[at] >= 0)
            at = (at + 1) & (index_.size() - 1);
        index_[at] = static_cast<std::int32_t>(states.size() - 1);
    }
    void clear() {
        states.clear();
        std::fill(index_.begin(), index_.end(), -1);
    }

  private:
    static constexpr std::size_t few = 16;
    std::size_t slot_of(const Item& s) const {
        std::uint64_t h = s.course_hash();
        h = (h ^ (h >> 31)) * 0x94d049bb133111ebull;
        return static_cast<std::size_t>(h ^ (h >> 29)) & (index_.size() - 1);
    }
    // An index of room for twice as many, of the states before the last.
    void rebuild(std::int32_t last) {
        std::size_t size = 64;
        while (size < 4 * states.size())
            size *= 2;
        index_.assign(size, -1);
        for (std::int32_t i = 0; i < last; ++i) {
            std::size_t at = slot_of(states[static_cast<std::size_t>(i)]);
            while (index_[at] >= 0)
                at = (at + 1) & (index_.size() - 1);
            index_[at] = i;
        }
    }
    std::vector<std::int32_t> index_;  // -1 for an empty slot
};

}  // namespace mq::quil::explorer_tables

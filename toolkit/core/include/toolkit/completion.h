// Tab completion of names: a prompt that takes a name asks a name_source
// for the names that begin with what is typed, and collects them in a
// name_list. The sources that read directories live outside the portable
// core; tests give lists of their own.
#pragma once

#include <string_view>

namespace mq {

// The candidates for one Tab, in fixed memory. A name longer than the
// field can take is no candidate at all and is dropped. Names that do not
// fit the list's memory are left out, and the list says so; their start
// still counts in what every name shares, so that Tab never adds what a
// name left out lacks.
class name_list {
  public:
    static constexpr int max_names = 512;
    static constexpr int pool_size = 16384;

    // Empties the list for names of at most longest characters.
    void clear(int longest = pool_size);
    // Adds a candidate as the whole text it would make the line.
    void add(std::string_view name);
    // Sorts the names in byte order.
    void sort();

    int count() const { return count_; }
    std::string_view name(int index) const;
    // True when some names were left out for want of room.
    bool overflowed() const { return overflowed_; }
    // The length of the longest start that every name added shares, those
    // left out included.
    int common_length() const { return count_ > 0 ? common_ : 0; }

  private:
    int count_ = 0;
    int used_ = 0;
    int longest_ = pool_size;
    bool overflowed_ = false;
    int common_ = 0;  // the start shared by every name added
    struct entry {
        int start;
        int length;
    };
    // Read only below count_ and used_: no initial value, so that a list in
    // static storage costs no page until names are added.
    entry entries_[max_names];
    char pool_[pool_size];
};

// Where a name prompt finds its candidates.
class name_source {
  public:
    // Adds to found every name that begins with prefix, each as the whole
    // text the line would become.
    virtual void find_names(std::string_view prefix, name_list& found) const = 0;

  protected:
    ~name_source() = default;
};

}  // namespace mq

// Reading text files the way the suite's programs read them: every CR byte
// is dropped, a Ctrl-Z byte ends the data, and each read takes a line up to
// and including its line feed, but never more than its slot holds.
#pragma once

#include <cstddef>

#include "toolkit/descriptor.h"

// MQ_WRITES_AT_MOST(buffer, size): the function writes no more than size
// bytes at buffer (argument positions, `this` counting as 1).
#if defined(__has_cpp_attribute)
#if __has_cpp_attribute(gnu::access)
#define MQ_WRITES_AT_MOST(buffer, size) [[gnu::access(write_only, buffer, size)]]
#endif
#endif
#ifndef MQ_WRITES_AT_MOST
#define MQ_WRITES_AT_MOST(buffer, size)
#endif

namespace mq {

// A Ctrl-Z byte ends the data of a text file: nothing after it is read.
inline constexpr char end_of_data = 26;
// The byte a reader drops wherever it stands: a carriage return.
inline constexpr char dropped_byte = '\r';

// Where the bytes come from: a file, or memory in tests and fuzzers.
class byte_source {
  public:
    // Places up to size bytes in buffer and returns how many; 0 at the end
    // of the data, a negative number on a read error.
    virtual int read(unsigned char* buffer, int size) = 0;

  protected:
    ~byte_source() = default;
};

// An open file descriptor, read from where it stands; it is not closed here.
class descriptor_source final : public byte_source {
  public:
    explicit descriptor_source(int descriptor) : descriptor_(descriptor) {}
    int read(unsigned char* buffer, int size) override;

  private:
    int descriptor_;
};

// A block of memory, which must stay alive while it is read.
class memory_source final : public byte_source {
  public:
    memory_source(const char* data, std::size_t size) : data_(data), size_(size) {}
    int read(unsigned char* buffer, int size) override;

  private:
    const char* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

class text_reader {
  public:
    explicit text_reader(byte_source& source) : source_(source) {}
    text_reader(const text_reader&) = delete;
    text_reader& operator=(const text_reader&) = delete;

    // Stores the next bytes up to and including a line feed, at most
    // capacity - 1 of them, then a terminator, and returns how many. When no
    // data is left it returns 0 and leaves slot untouched.
    // The slot's size is declared to the compiler, which then checks the
    // callers' slots against it and, in a fortified build, every copy into it.
    MQ_WRITES_AT_MOST(2, 3) int read_slot(char* slot, int capacity);

    // True when more text follows; reads ahead when it must.
    bool more();

    // Set by the first read that finds no more data, never earlier.
    bool at_end() const { return at_end_; }
    // True once a read failed; the data then ended where the failure was.
    bool failed() const { return failed_; }

  private:
    // The next byte of text, or -1 at the end of the data.
    int next_byte();

    byte_source& source_;
    bool at_end_ = false;
    bool failed_ = false;
    int pending_ = -1;  // a byte read ahead by more()
    int length_ = 0;
    int position_ = 0;
    unsigned char block_[4096] = {};
};

}  // namespace mq

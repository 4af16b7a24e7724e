// A terminal's modes kept to be put back: before raw mode, or before a
// child program that may leave the terminal raw or silent.
#pragma once

#include <termios.h>

namespace mq {

class terminal_modes {
  public:
    // Records the modes of the terminal open on fd. Returns false, and
    // records nothing, when fd is no terminal.
    bool save(int fd);

    // Puts the recorded modes back once the output queued has been sent;
    // with discard_input, what was typed and not yet read is dropped too.
    // Does nothing when nothing was recorded. Only async-signal-safe calls:
    // a signal handler may restore the terminal on its way out.
    bool restore(bool discard_input = false) const;

    bool saved() const { return fd_ >= 0; }
    // The modes recorded, to derive others from.
    const struct termios& modes() const { return modes_; }

  private:
    struct termios modes_ = {};
    int fd_ = -1;
};

}  // namespace mq

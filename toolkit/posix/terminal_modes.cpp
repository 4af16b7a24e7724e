/*
 * Restore applies the modes and descriptor that the last successful save recorded.
 */
#include "toolkit/terminal_modes.h"

#include <unistd.h>

namespace mq {

bool terminal_modes::save(int fd) {
    // Filled apart from modes_, so a failed save leaves an earlier record intact.
    struct termios now;
    if (::isatty(fd) == 0 || ::tcgetattr(fd, &now) != 0) return false;
    modes_ = now;
    fd_ = fd;
    return true;
}

bool terminal_modes::restore(bool discard_input) const {
    if (fd_ < 0) return false;
    return ::tcsetattr(fd_, discard_input ? TCSAFLUSH : TCSADRAIN, &modes_) == 0;
}

}  // namespace mq

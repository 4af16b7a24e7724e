// Each CASE is a write_text call that must not compile: the format and the
// values are checked when the program is built.
#include "toolkit/console.h"

void try_bad_format() {
#if CASE == 1
    mq::write_text("%d", "text for a number");
#elif CASE == 2
    mq::write_text("%s", 42);
#elif CASE == 3
    mq::write_text("%s %s", "only one value");
#elif CASE == 4
    mq::write_text("%s", "one", "two");
#elif CASE == 5
    mq::write_text("%x", 1);
#elif CASE == 6
    mq::write_text("%s", 1.5);
#elif CASE == 0
    mq::write_text("%s has %d lines, 100%%", "this", 3);  // the control case compiles
#endif
}

// Runs a program on the real terminal: raw mode, the grid mirrored onto the
// terminal, signals, and the terminal restored on every way out.
#pragma once

namespace mq {

// Sets up the terminal console, runs program, then shows the final screen
// and restores the terminal. Standard descriptors found closed are first
// opened on /dev/null. When standard output is not a terminal the final
// screen is written to it as 25 lines of UTF-8 text. On a terminal that
// cannot move the cursor (TERM=dumb) the program is not run: one line goes
// to standard error and the status is 1. When standard output cannot be
// written (a full disk, a closed pipe) the program runs on, one line saying
// why goes to standard error and the status is 1. Returns the process's exit
// status.
int terminal_main(void (*program)());

// Opens each of the descriptors 0, 1 and 2 that is closed on /dev/null, so
// that the first file a program opens is never taken for standard input or
// output. terminal_main does this itself; a command-line tool that writes
// to its standard streams calls it first.
void open_standard_descriptors();

}  // namespace mq

// Runs a program on the real terminal: raw mode, the grid mirrored onto the
// terminal, signals, and the terminal restored on every way out.
#pragma once

namespace mq {

// Sets up the terminal console, runs program, then shows the final screen
// and restores the terminal. Standard input and error found closed are
// first opened on /dev/null; with standard output closed the program is not
// run (see open_standard_descriptors). When standard output is not a
// terminal the final screen is written to it as 25 lines of UTF-8 text. On a terminal that
// cannot move the cursor (TERM=dumb) the program is not run: one line goes
// to standard error and the status is 1. When standard output cannot be
// written (a full disk, a closed pipe) the program runs on, one line saying
// why goes to standard error and the status is 1. Returns the process's exit
// status.
int terminal_main(void (*program)());

// Opens descriptors 0 and 2 on /dev/null when they are closed, so that the
// first file a program opens is never taken for standard input or error.
// A program started with standard output closed (or open for reading only)
// has nowhere to show anything: then one line goes to standard error,
// "PROGRAM: cannot write to standard output: Bad file descriptor", and the
// answer is false, for the program to end with status 1 having done
// nothing. terminal_main does this itself; a command-line tool that writes
// to its standard streams calls it first.
[[nodiscard]] bool open_standard_descriptors();

}  // namespace mq

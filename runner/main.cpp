/*
 * Hands run_runner to terminal_main, whose result becomes the exit status.
 */
#include "runner/runner.h"
#include "toolkit/terminal.h"

int main() {
    return mq::terminal_main(mq::runner::run_runner);
}

/*
 * Hands run_creator to terminal_main, whose result becomes the exit status.
 */
#include "creator/creator.h"
#include "toolkit/terminal.h"

int main() {
    return mq::terminal_main(mq::creator::run_creator);
}

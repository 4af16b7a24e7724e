/*
 * Runs the help viewer under terminal_main, whose result becomes the exit status.
 */
#include "helpview/helpview.h"
#include "toolkit/terminal.h"

int main() {
    return mq::terminal_main(mq::helpview::run_helpview);
}

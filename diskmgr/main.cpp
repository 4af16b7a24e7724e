/*
 * Hands the disk manager's whole run to terminal_main, whose result becomes the exit status.
 */
#include "diskmgr/diskmgr.h"
#include "toolkit/terminal.h"

int main() {
    return mq::terminal_main(mq::diskmgr::run_diskmgr);
}

#include "mq/launcher.h"
#include "toolkit/terminal.h"

int main(int argc, char** argv) {
    // Before anything else: mq's subcommands open files and write reports.
    if (!mq::open_standard_descriptors()) return 1;
    return mq::main_menu::mq_main(argc, argv, mq::terminal_main);
}

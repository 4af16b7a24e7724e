#include "mq/launcher.h"
#include "toolkit/terminal.h"

int main(int argc, char** argv) {
    return mq::main_menu::mq_main(argc, argv, mq::terminal_main);
}

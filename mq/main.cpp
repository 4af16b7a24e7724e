#include "mq/launcher.h"

int main(int argc, char** argv) {
    return mq::main_menu::mq_main(argc, argv);
}

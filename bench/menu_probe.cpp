// A boxed menu and its selector, run on the terminal, for measuring what one
// pointer move costs on the wire.
#include "toolkit/screen.h"
#include "toolkit/terminal.h"

namespace {

void run_menu_probe() {
    mq::draw_title_frame();
    const char* entries[] = {"Directory of disk", "Copy a file", "Delete a file", "Rename a file",
                             "Return to the Main Menu"};
    for (int i = 0; i < 5; ++i)
        mq::write_at(25, 5 + i, entries[i]);
    mq::draw_box(19, 4, 60, 4, 19, 10, 60, 10);
    mq::menu_column = 20;
    mq::menu_row = 5;
    mq::menu_top_row = 5;
    mq::menu_bottom_row = 9;
    while (mq::select_from_menu() && mq::menu_row != 9) {
        mq::set_text_colour(mq::colour_white);
    }
}

}  // namespace

int main() {
    return mq::terminal_main(run_menu_probe);
}

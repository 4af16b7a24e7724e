/*
 * Runs the editor's screen loop under terminal_main, whose result becomes the exit status.
 */
#include "editor/editor.h"
#include "toolkit/terminal.h"

int main() {
    return mq::terminal_main(mq::editor::run_editor);
}

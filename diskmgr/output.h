// Where a command's words go. Normal output goes to the screen, pausing
// after each screenful when the command asks for it, or nowhere; messages
// and questions always go to the screen. A command's first screen output
// starts on the row below the line the user typed.
#pragma once

#include <string_view>

#include "diskmgr/interpreter.h"

namespace mq::diskmgr {

// Starts the output of one command.
void begin_output(output_kind kind, bool paging);

// Text on the screen as it is.
void screen_text(std::string_view text);

// Text that came from the file system, in its UTF-8, shown in the cells'
// code page 437: a character with no such form, and the bytes that would
// move the cursor or ring the bell, are shown as ?, so that a name cannot
// garble the screen.
void screen_shown(std::string_view text);

// A message on a line of its own; say_named adds a typed name after it.
void say(std::string_view message);
void say_named(std::string_view message, const char* name);

// One line of normal output.
void out_line(std::string_view text);

// True once the input ended, or Ctrl-C was pressed, during a pause: the rest
// of the output is dropped.
bool output_stopped();

// Asks a question made of before, a path shown as screen_shown shows it and
// after, until the typed answer starts with one of letters (lower case, any
// case accepted), and returns that letter. The answer is a line: a letter
// and Enter, so that nothing typed as part of it is left for whatever reads
// the keys next. Returns 0 when the input ends.
char ask_letter(std::string_view before, const char* name, std::string_view after,
                const char* letters);

}  // namespace mq::diskmgr

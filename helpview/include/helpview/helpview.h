// The help viewer: loads the help file once, then shows one of five topics,
// each a fixed range of its lines, from a boxed menu.
#pragma once

#include <cstdint>

#include "toolkit/text_input.h"

namespace mq::helpview {

inline constexpr char help_file_name[] = "mq.hlp";
inline constexpr int help_line_size = 80;  // 79 characters and a terminator
inline constexpr int help_slots = 200;     // slot 0 unused: lines 1 to 199

// The viewer's screens. Each pass returns the screen that comes next.
enum class screen : std::uint8_t {
    load,        // reads the help file, or says it is missing
    topic_menu,  // the boxed menu of topics
    topic,       // the lines of the chosen topic
    finished,
};

// All viewer state, zero when the viewer starts.
struct helpview_state {
    // Slot n holds line n of the help file: at most 79 characters, its line
    // feed included when it fits.
    char help_lines[help_slots][help_line_size];
    std::int16_t topic;  // the topic chosen on the menu, 0 to 4
};

extern helpview_state state;

// Cuts the text from source into help_lines, from slot 1: carriage returns
// are dropped, a Ctrl-Z byte ends the text, and each slot takes the next
// characters up to and including a line feed but at most 79. Stops when the
// table is full, at the end of the text or on a read error. Returns the
// number of slots filled.
int load_help_lines(mq::byte_source& source);

// One pass of each screen.
screen load_help_file();
screen help_topic_menu();
screen show_help_lines();

// The whole viewer, from a fresh state to "Return to the Main Menu".
void run_helpview();

}  // namespace mq::helpview

// What the console needs of the outside world: input bytes and a place to
// show the grid. The terminal and the scripted console of the tests are the
// two kinds.
#pragma once

#include "toolkit/grid.h"

namespace mq {

class console_backend {
  public:
    virtual ~console_backend() = default;

    // True when the input is not a terminal: no escape timing, CR LF is one
    // Enter, and a last line without a line end still counts as a line.
    virtual bool line_mode() const = 0;

    // Waits at most timeout_ms (forever when negative) for input. Returns the
    // number of bytes placed in buffer, 0 when the input has ended, and -1
    // when the time ran out.
    virtual int read_input(unsigned char* buffer, int size, int timeout_ms) = 0;

    // Shows the grid as it is now. Called before every wait for input.
    virtual void present(screen_grid& grid) = 0;

    // Called once each time the program asks for a key or a line.
    virtual void program_waits(const screen_grid&) {}

    // Ctrl-C was typed at a wait. The terminal ends the program here, as the
    // interrupt signal does; when this returns (a backend that cannot, or a
    // program that ignores the signal) Ctrl-C is an ordinary key.
    virtual void interrupt() {}

    // Hands the input and the display to another process and takes them back
    // afterwards with a full repaint. Nothing to do for a backend that owns
    // no real device.
    virtual void hand_over() {}
    virtual void take_back() {}
};

// The grid every program draws on.
screen_grid& console_grid();

// For a backend that ends the program by a signal: runs what the program
// set with set_signal_ending, once.
void console_signal_ending(int signal_number);

// Connects the console to a backend and starts from a fresh grid and fresh
// input state. Detach with nullptr.
void console_attach(console_backend* backend);

// Shows the screen drawn last, then gives the input and the display to
// another program until console_take_back; for a menu that starts others.
void console_hand_over();
void console_take_back();

}  // namespace mq

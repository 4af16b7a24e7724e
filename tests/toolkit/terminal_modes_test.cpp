// Saved terminal modes: what a child program changes on the terminal comes
// back as it was; a descriptor that is no terminal records nothing.
#include "toolkit/terminal_modes.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace mq {
namespace {

TEST(TerminalModes, PutsBackWhatAnotherProgramChanged) {
    int master = -1;
    int terminal = -1;
    ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    struct termios before;
    ASSERT_EQ(tcgetattr(terminal, &before), 0);
    ASSERT_NE(before.c_lflag & ECHO, 0u);

    for (const bool discard_input : {false, true}) {
        SCOPED_TRACE(discard_input);
        terminal_modes saved;
        ASSERT_TRUE(saved.save(terminal));
        EXPECT_TRUE(saved.saved());
        // What an editor that ends in raw mode without echo leaves behind.
        struct termios raw = saved.modes();
        cfmakeraw(&raw);
        ASSERT_EQ(tcsetattr(terminal, TCSANOW, &raw), 0);
        EXPECT_TRUE(saved.restore(discard_input));
        struct termios after;
        ASSERT_EQ(tcgetattr(terminal, &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(after.c_oflag, before.c_oflag);
        EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    }
    close(terminal);
    close(master);
}

TEST(TerminalModes, NoTerminalNothingToPutBack) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    terminal_modes saved;
    EXPECT_FALSE(saved.save(ends[0]));
    EXPECT_FALSE(saved.saved());
    EXPECT_FALSE(saved.restore());
    close(ends[0]);
    close(ends[1]);
}

}  // namespace
}  // namespace mq

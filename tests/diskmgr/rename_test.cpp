// REN on a fresh directory: new names, and never a name that is taken.
#include <string>
#include <vector>

#include "commands_fixture.h"

namespace mq::diskmgr {
namespace {

// Runs a table of REN commands, each expected to start from a.txt, b.txt and sub/c.txt plus the
// row's extra entries, and compares the success flag, the message and the whole listing left
// behind.
TEST_F(Commands, RenameNeverReplacesAName) {
    // A clash stops only the file concerned: with a.bak present, *.txt to *.bak still turns b.txt
    // into b.bak, yet the command as a whole fails. The link l counts as taken although its target
    // does not exist. A new name without a folder stays in the source's folder, so sub\c.txt
    // becomes sub/d.txt.
    check_cases(
        {
            {{},
             ren_cmd("a.txt", "z.txt"),
             "",
             true,
             "",
             "b.txt=BB\nsub/\nsub/c.txt=CCC\nz.txt=A\n"},
            {{},
             quiet(ren_cmd("a.txt", "my file")),
             "",
             true,
             "",
             "b.txt=BB\nmy file=A\nsub/\nsub/c.txt=CCC\n"},
            {{},
             ren_cmd("C:sub\\c.txt", "d.txt"),
             "",
             true,
             "",
             "a.txt=A\nb.txt=BB\nsub/\nsub/d.txt=CCC\n"},
            {{},
             ren_cmd("*.txt", "*.bak"),
             "",
             true,
             "",
             "a.bak=A\nb.bak=BB\nsub/\nsub/c.txt=CCC\n"},
            {{}, ren_cmd("a.*", "x*"), "", true, "", "b.txt=BB\nsub/\nsub/c.txt=CCC\nx.txt=A\n"},
            {{{"a.bak", "old"}},
             ren_cmd("*.txt", "*.bak"),
             "",
             false,
             duplicate,
             "a.bak=old\na.txt=A\nb.bak=BB\nsub/\nsub/c.txt=CCC\n"},
            {{{"l", "->nowhere"}},
             ren_cmd("a.txt", "l"),
             "",
             false,
             duplicate,
             "a.txt=A\nb.txt=BB\nl->nowhere\nsub/\nsub/c.txt=CCC\n"},
        },
        reset);
}

}  // namespace
}  // namespace mq::diskmgr

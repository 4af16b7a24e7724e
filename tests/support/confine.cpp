// confine [--writable FOLDER]... COMMAND [ARGUMENT]...
// Runs the command confined (see confinement.h): every file system
// read-only but a private /tmp and the folders named. Where the process
// cannot be confined the command is not run: the reason goes to standard
// error and the status is 77, which the tests take as "skipped".
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/confinement.h"

int main(int argc, char** argv) {
    std::vector<std::string> writable;
    int first = 1;
    while (first + 1 < argc && std::strcmp(argv[first], "--writable") == 0) {
        writable.push_back(argv[first + 1]);
        first += 2;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: confine [--writable FOLDER]... COMMAND [ARGUMENT]...\n");
        return 2;
    }
    const std::string& reason = mq::test_support::confine_process(writable);
    if (!reason.empty()) {
        std::fprintf(stderr, "confine: %s; the test is skipped\n", reason.c_str());
        return 77;
    }
    execvp(argv[first], argv + first);
    std::fprintf(stderr, "confine: cannot run %s: %s\n", argv[first], std::strerror(errno));
    return 127;
}

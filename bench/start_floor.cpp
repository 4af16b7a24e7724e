// The floor that start-up and memory are measured against: a C++ program
// that writes one byte and waits for input, built and linked as the suite's
// programs are (the same flags, the C and C++ runtimes loaded the same way).
#include <unistd.h>

#include <exception>

int main() {
    // One call into the C++ runtime, so that it is loaded as for the programs.
    if (std::get_terminate() == nullptr) return 1;
    char byte = 0;
    if (write(STDOUT_FILENO, "x", 1) != 1) return 1;
    return read(STDIN_FILENO, &byte, 1) < 0 ? 1 : 0;
}

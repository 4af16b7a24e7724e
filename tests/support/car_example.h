// The car fault adviser: a message, a question, one IF and the conclusions,
// as the lines typed into the editor and as its program file holds them.
#pragma once

#include <string>
#include <vector>

namespace mq::test_support {

inline const std::vector<std::string> car_example_lines = {
    "CLS",
    "PRINT",
    "Welcome to the car fault adviser",
    "ASK",
    "Does the engine turn over?",
    "IF",
    "NO",
    "The starter motor works",
    "Check the battery",
    "CONCLUSIONS",
    "PAUSE",
    "END",
};

// The lines as a program file holds them, each followed by CR LF.
inline std::string program_file_bytes(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

}  // namespace mq::test_support

// The questions mq edit asks at the terminal, answered a line at a time.
#include <cctype>
#include <cstdio>
#include <string>

#include "edit.h"

namespace mq::tools::editing {
namespace {

constexpr char what_now[] = "What now? (e)dit again, (d)iscard, (s)ave anyway";
constexpr char changed_question[] = "(k)eep your text beside it, or (r)eplace it anyway?";

// Reads one line of the user's answer; false at the end of input.
bool read_answer(std::FILE* in, std::string& answer) {
    answer.clear();
    int c = 0;
    while ((c = std::fgetc(in)) != EOF && c != '\n')
        answer += static_cast<char>(c);
    return c != EOF || !answer.empty();
}

// Asks question until an answer starts with one of letters (lower case);
// returns that letter, or 0 at the end of input.
char ask_letter(const edit_console& console, const char* question, std::string_view letters) {
    std::string answer;
    for (;;) {
        std::fprintf(console.out, "%s ", question);
        std::fflush(console.out);
        if (!read_answer(console.in, answer)) {
            std::fputc('\n', console.out);
            return 0;
        }
        const std::size_t first = answer.find_first_not_of(" \t");
        const char letter =
            first == std::string::npos
                ? '\0'
                : static_cast<char>(std::tolower(static_cast<unsigned char>(answer[first])));
        if (letter != '\0' && letters.find(letter) != std::string_view::npos) return letter;
    }
}

}  // namespace

choice ask_what_now(const edit_console& console, bool can_save) {
    if (console.in == nullptr) return choice::keep;
    for (;;) {
        const char letter = ask_letter(console, what_now, "eds");
        if (letter == 0) return choice::keep;
        if (letter == 'e') return choice::edit_again;
        if (letter == 'd') return choice::discard;
        if (can_save) return choice::save;
        std::fprintf(console.err,
                     "mq: the text cannot be saved until it has a code page 437 form\n");
    }
}

bool replace_anyway(const edit_console& console) {
    return console.in != nullptr && ask_letter(console, changed_question, "kr") == 'r';
}

}  // namespace mq::tools::editing

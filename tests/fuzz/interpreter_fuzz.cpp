// The disk manager interpreter's pure parts with arbitrary bytes: a command
// line cut into words, a typed name made a path, a wildcard pattern matched
// against a name, and a target name built from a pattern and a source. No
// buffer is written past its capacity, the words stay inside their table,
// and the matcher agrees with a plain model of the matching rules.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diskmgr/interpreter.h"

namespace {

namespace dm = mq::diskmgr;

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whole-string glob by dynamic programming: * any run, ? one character,
// the letters A to Z taken as a to z.
bool model_glob(const std::string& pattern, const std::string& name) {
    const std::size_t p = pattern.size();
    const std::size_t n = name.size();
    std::vector<std::vector<bool>> can(p + 1, std::vector<bool>(n + 1, false));
    can[p][n] = true;
    for (std::size_t i = p; i-- > 0;) {
        for (std::size_t j = n + 1; j-- > 0;) {
            if (pattern[i] == '*') {
                can[i][j] = can[i + 1][j] || (j < n && can[i][j + 1]);
            } else if (j < n && (pattern[i] == '?' || lower(pattern[i]) == lower(name[j]))) {
                can[i][j] = can[i + 1][j + 1];
            }
        }
    }
    return can[0][0];
}

bool model_match(std::string pattern, const std::string& name) {
    if (pattern.find_first_of("*?") == std::string::npos) return pattern == name;
    if (!name.empty() && name[0] == '.') return false;
    if (pattern.back() == '.') {
        if (name.find('.') != std::string::npos) return false;
        pattern.pop_back();
    }
    if (model_glob(pattern, name)) return true;
    const std::size_t size = pattern.size();
    return size >= 2 && pattern.compare(size - 2, 2, ".*") == 0 &&
           model_glob(pattern.substr(0, size - 2), name);
}

// Runs build_target_name into a buffer of capacity bytes followed by a guard.
bool build(const std::string& pattern, const std::string& source, int capacity,
           std::string& result) {
    std::vector<char> buffer(static_cast<std::size_t>(capacity) + 16, '#');
    const bool built =
        dm::build_target_name(pattern.c_str(), source.c_str(), buffer.data(), capacity);
    for (std::size_t i = static_cast<std::size_t>(capacity); i < buffer.size(); ++i) {
        if (buffer[i] != '#') std::abort();
    }
    if (built) {
        if (std::memchr(buffer.data(), '\0', static_cast<std::size_t>(capacity)) == nullptr) {
            std::abort();
        }
        result = buffer.data();
        if (result.empty() || result == "." || result == "..") std::abort();
    }
    return built;
}

void check_parse(const std::string& line) {
    dm::parsed_command command;
    const dm::parse_status status = dm::parse_command_line(line.c_str(), command);
    if ((status == dm::parse_status::too_long) != (line.size() > dm::command_line_limit)) {
        std::abort();
    }
    if (status != dm::parse_status::ok) return;
    const int table = static_cast<int>(sizeof command.words);
    auto check_word = [&](int offset) {
        if (offset < 0 || offset >= table) std::abort();
        if (std::memchr(command.words + offset, '\0', static_cast<std::size_t>(table - offset)) ==
            nullptr) {
            std::abort();
        }
    };
    check_word(command.command);
    for (int i = 0; i < command.name_count; ++i)
        check_word(command.names[i]);
    for (int i = 0; i < command.switch_count; ++i)
        check_word(command.switches[i]);
    if (command.output_name >= 0) check_word(command.output_name);
    // Without quotes or redirections, the words are the line split at blanks.
    if (line.find_first_of("\"<>|") != std::string::npos) return;
    std::vector<std::string> blanks_split;
    std::string current;
    for (const char c : line + " ") {
        if (c == ' ' || c == '\t') {
            if (!current.empty()) blanks_split.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    std::vector<std::string> words = {command.words + command.command};
    int next_name = 0;
    int next_switch = 0;
    // Names and switches stand in the table in the order of the line.
    while (next_name < command.name_count || next_switch < command.switch_count) {
        const bool take_name = next_switch == command.switch_count ||
                               (next_name < command.name_count &&
                                command.names[next_name] < command.switches[next_switch]);
        words.push_back(command.words +
                        (take_name ? command.names[next_name++] : command.switches[next_switch++]));
    }
    if (words != blanks_split) std::abort();
}

void check_path(const std::string& word, int capacity) {
    std::vector<char> buffer(static_cast<std::size_t>(capacity) + 16, '#');
    if (dm::to_path(word.c_str(), buffer.data(), capacity) &&
        std::memchr(buffer.data(), '\0', static_cast<std::size_t>(capacity)) == nullptr) {
        std::abort();
    }
    for (std::size_t i = static_cast<std::size_t>(capacity); i < buffer.size(); ++i) {
        if (buffer[i] != '#') std::abort();
    }
}

}  // namespace

// The input is a capacity byte, then a command line, a pattern and a name
// separated by zero bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int capacity = 1 + data[0] % 64;
    std::string parts[3];
    int part = 0;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0 && part < 2) {
            ++part;
        } else if (data[i] != 0) {
            parts[part].push_back(static_cast<char>(data[i]));
        }
    }
    const std::string& line = parts[0];
    const std::string& pattern = parts[1];
    const std::string& name = parts[2];
    if (pattern.size() > 64 || name.size() > 64) return 0;

    check_parse(line);
    check_path(line, capacity);

    if (dm::match_wildcard(pattern.c_str(), name.c_str()) != model_match(pattern, name)) {
        std::abort();
    }

    // A large buffer gives the name itself; a small one gives the same name
    // when it fits and refuses it when it does not.
    std::string whole;
    std::string small;
    const bool built = build(pattern, name, 512, whole);
    if (build(pattern, name, capacity, small)) {
        if (!built || small != whole) std::abort();
    } else if (built && whole.size() < static_cast<std::size_t>(capacity)) {
        std::abort();
    }
    // "*" and "*.*" give the source's own name (a last dot with nothing after it dropped).
    if (!name.empty() && name != "." && name != "..") {
        std::string same;
        if (build("*", name, 512, same) && same != name) std::abort();
        std::string expected = name;
        if (expected.back() == '.') expected.pop_back();
        if (!expected.empty() && expected != "." && expected != ".." &&
            build("*.*", name, 512, same) && same != expected) {
            std::abort();
        }
    }
    return 0;
}

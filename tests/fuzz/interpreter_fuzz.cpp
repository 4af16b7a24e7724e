// The disk manager interpreter with arbitrary bytes. Its pure parts: a
// typed name made a path, a wildcard pattern matched against a name, and a
// target name built from a pattern and a source; no buffer is written past
// its capacity and the matcher agrees with a plain model of the matching
// rules. Then the commands themselves, on a scratch directory made afresh
// for each input: whatever the names and answers, no file changes, appears
// or goes unless the command may touch it through a typed name (under COPY
// only the target may change: its sources stay as they were), and the files
// in a folder no name can reach keep every byte.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "diskmgr/interpreter.h"
#include "diskmgr/naming.h"
#include "tests/support/confinement.h"
#include "toolkit/console.h"
#include "toolkit/script.h"
#include "toolkit/utf8.h"

namespace {

namespace dm = mq::diskmgr;

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The bytes of the character that begins at name[at]: a UTF-8 sequence, or
// one byte that is none.
std::size_t character_at(const std::string& name, std::size_t at) {
    std::size_t next = at;
    char32_t code_point = 0;
    mq::next_utf8(name, next, code_point);
    return next - at;
}

// Whole-string glob by dynamic programming over the name's bytes: * any run
// of characters, ? one character (a UTF-8 sequence or a byte that is none),
// any other byte itself, the letters A to Z taken as a to z.
bool model_glob(const std::string& pattern, const std::string& name) {
    const std::size_t p = pattern.size();
    const std::size_t n = name.size();
    std::vector<std::vector<bool>> can(p + 1, std::vector<bool>(n + 1, false));
    can[p][n] = true;
    for (std::size_t i = p; i-- > 0;) {
        for (std::size_t j = n + 1; j-- > 0;) {
            const std::size_t character = j < n ? character_at(name, j) : 0;
            if (pattern[i] == '*') {
                can[i][j] = can[i + 1][j] || (j < n && can[i][j + character]);
            } else if (j < n && pattern[i] == '?') {
                can[i][j] = can[i + 1][j + character];
            } else if (j < n && lower(pattern[i]) == lower(name[j])) {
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

// ---- The commands on a scratch directory ------------------------------

namespace fs = std::filesystem;

// Every entry below the scratch directory: path -> contents ("/" for a
// directory).
using file_tree = std::map<std::string, std::string>;

file_tree read_tree() {
    file_tree tree;
    for (auto it = fs::recursive_directory_iterator("."); it != fs::end(it); ++it) {
        const std::string path = it->path().lexically_relative(".").string();
        if (it->is_directory() && !it->is_symlink()) {
            tree[path] = "/";
            continue;
        }
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        tree[path] = bytes.str();
    }
    return tree;
}

// The files each input starts with. Names may hold only the letters of
// name_letters, which has no k: keep/ is out of every name's reach.
void make_scratch() {
    for (const auto& entry : fs::directory_iterator("."))
        fs::remove_all(entry.path());
    const char* const files[][2] = {
        {"a", "A"},   {"b.txt", "BB"}, {"a>b", "A>B"},       {"c d", "C D"},   {".hidden", "H"},
        {"d/e", "E"}, {"d/a", "DA"},   {"keep/victim", "V"}, {"keep/a", "KA"},
    };
    fs::create_directory("d");
    fs::create_directory("keep");
    for (const auto& file : files)
        std::ofstream(file[0], std::ios::binary) << file[1];
}

// The letters typed names are made of: those of the names above, the
// wildcards, and everything a command line would have taken apart.
constexpr char name_letters[] = "abcde.txt*?>< |\"/\\:;&-";

std::string typed_name(const std::string& bytes) {
    std::string name;
    for (const char c : bytes) {
        const bool letter = std::strchr(name_letters, c) != nullptr;
        name.push_back(
            letter ? c : name_letters[static_cast<unsigned char>(c) % (sizeof name_letters - 1)]);
    }
    return name.substr(0, 39);
}

// Whether a typed name stays inside the scratch directory: no absolute
// path and no way up.
bool stays_inside(const std::string& name) {
    char path[512];
    if (!dm::to_path(name.c_str(), path, sizeof path)) return false;
    return path[0] != '/' && std::strstr(path, "..") == nullptr;
}

// The parts of the path a typed name stands for, without empty and "."
// parts: none for the scratch directory itself, one for a name in it.
std::vector<std::string> path_parts(const std::string& name) {
    char path[512];
    dm::to_path(name.c_str(), path, sizeof path);
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = path;; ++p) {
        if (*p == '/' || *p == '\0') {
            if (!part.empty() && part != ".") parts.push_back(part);
            part.clear();
            if (*p == '\0') break;
        } else {
            part.push_back(*p);
        }
    }
    return parts;
}

// Where a typed name points: a folder of the scratch directory and the
// entries in it that the name stands for.
struct place {
    bool reachable;       // false when the name leads to none of the scratch files
    std::string folder;   // "" for the scratch directory, "d" for d/
    std::string pattern;  // the name's last part
    bool whole;           // the name is the folder's own: it stands for every entry in it
};

// Where name points. With expand, as DIR, COPY and DEL take a name, a
// folder's own name stands for every file in it; REN takes it as it is.
place place_of(const std::string& name, bool expand) {
    const std::vector<std::string> parts = path_parts(name);
    if (parts.empty()) return {true, "", ".", expand};
    if (parts.size() == 1 && parts[0] == "d" && expand) return {true, "d", "*", true};
    if (parts.size() == 1) return {true, "", parts[0], false};
    if (parts.size() == 2 && parts[0] == "d") return {true, "d", parts[1], false};
    return {false, "", "", false};
}

bool stands_for(const place& where, const std::string& folder, const std::string& name) {
    return where.reachable && where.folder == folder &&
           (where.whole || dm::match_wildcard(where.pattern.c_str(), name.c_str()));
}

// Whether the target pattern builds name from one of the files source
// stands for.
bool built_from(const std::string& pattern, const place& source, const std::string& name,
                const file_tree& before) {
    if (!dm::has_wildcards(pattern.c_str())) return false;
    for (const auto& [path, contents] : before) {
        const fs::path entry(path);
        if (!stands_for(source, entry.parent_path().string(), entry.filename().string())) continue;
        char built[512];
        if (dm::build_target_name(pattern.c_str(), entry.filename().c_str(), built, sizeof built) &&
            name == built)
            return true;
    }
    return false;
}

// Whether the entry at path may change, appear or go when verb runs with
// the typed names first and second. DIR changes nothing; DEL takes away
// what its name stands for; REN takes the files its first name stands for
// to the new names, in their own folder; COPY writes only its target, and
// its sources stay as they were.
bool may_change(dm::command_verb verb, const std::string& path, const std::string& first,
                const std::string& second, const file_tree& before) {
    const fs::path entry(path);
    const std::string folder = entry.parent_path().string();
    const std::string name = entry.filename().string();
    switch (verb) {
        case dm::command_verb::dir:
            return false;
        case dm::command_verb::del:
            return stands_for(place_of(first, true), folder, name);
        case dm::command_verb::copy: {
            const place source = place_of(first, true);
            const place target = place_of(second, true);
            return stands_for(target, folder, name) ||
                   (target.reachable && target.folder == folder &&
                    built_from(target.pattern, source, name, before));
        }
        case dm::command_verb::ren: {
            const place source = place_of(first, false);
            const place target = {source.reachable, source.folder, second, false};
            return stands_for(source, folder, name) || stands_for(target, folder, name) ||
                   (source.reachable && source.folder == folder &&
                    built_from(second, source, name, before));
        }
    }
    return false;
}

void check_commands(std::uint8_t control, const std::string& first_bytes,
                    const std::string& second_bytes, const std::string& keys) {
    static const bool ready = [] {
        // The confined process's own /tmp, in memory, so that the copies'
        // fsyncs cost little; it goes with the process.
        static const fs::path scratch = "/tmp/interpreter_fuzz";
        fs::create_directories(scratch);
        fs::current_path(scratch);
        std::atexit([] {
            std::error_code ignored;
            fs::current_path("/", ignored);
            fs::remove_all(scratch, ignored);
        });
        setenv("TZ", "UTC", 1);
        return true;
    }();
    (void)ready;
    const std::string first = typed_name(first_bytes);
    const std::string second = typed_name(second_bytes);
    if (!stays_inside(first) || !stays_inside(second)) return;
    make_scratch();
    const file_tree before = read_tree();
    const dm::command_verb verb = static_cast<dm::command_verb>(control % 4);
    {
        mq::script_console console;
        console.record(false);
        console.type(keys.substr(0, 64));
        const dm::disk_command command = {
            verb, first.c_str(),
            verb == dm::command_verb::dir || verb == dm::command_verb::del ? "" : second.c_str(),
            (control & 4) != 0,
            (control & 8) != 0 ? dm::output_kind::discard : dm::output_kind::screen};
        dm::run_command(command);
    }
    const file_tree after = read_tree();
    std::map<std::string, bool> seen;
    for (const auto& [path, contents] : before)
        seen[path] = true;
    for (const auto& [path, contents] : after)
        seen[path] = true;
    for (const auto& [path, present] : seen) {
        const auto old_entry = before.find(path);
        const auto new_entry = after.find(path);
        const bool same = old_entry != before.end() && new_entry != after.end() &&
                          old_entry->second == new_entry->second;
        if (same) continue;
        // keep/ is out of reach; no temporary file is left behind anywhere.
        if (path.rfind("keep", 0) == 0 || path.find(".mq-copy") != std::string::npos) std::abort();
        // DEL only takes files away.
        if (verb == dm::command_verb::del &&
            (old_entry == before.end() || new_entry != after.end()))
            std::abort();
        if (!may_change(verb, path, first, second, before)) std::abort();
    }
}

}  // namespace

// The input is a capacity byte, a control byte (the command's verb, paging
// and output), then a typed word to be made a path, a pattern, a name, and
// the typed names and answers of a command, separated by zero bytes.
// The commands delete, rename and copy files: the process is confined
// before the first input, with only its corpus folder (the first folder
// named) writable besides its own /tmp. Where it cannot be, nothing runs.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    std::vector<std::string> writable;
    for (int i = 1; i < *argc; ++i) {
        if ((*argv)[i][0] != '-' && fs::is_directory((*argv)[i])) {
            writable.push_back((*argv)[i]);
            break;
        }
    }
    const std::string& reason = mq::test_support::confine_process(writable);
    if (!reason.empty()) {
        std::fprintf(stderr, "interpreter fuzz: %s; skipped\n", reason.c_str());
        std::_Exit(77);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int capacity = 1 + data[0] % 64;
    const std::uint8_t control = data[1];
    std::string parts[6];
    int part = 0;
    for (std::size_t i = 2; i < size; ++i) {
        if (data[i] == 0 && part < 5) {
            ++part;
        } else if (data[i] != 0) {
            parts[part].push_back(static_cast<char>(data[i]));
        }
    }
    const std::string& word = parts[0];
    const std::string& pattern = parts[1];
    const std::string& name = parts[2];
    if (pattern.size() > 64 || name.size() > 64) return 0;

    check_path(word, capacity);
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
    check_commands(control, parts[3], parts[4], parts[5]);
    return 0;
}

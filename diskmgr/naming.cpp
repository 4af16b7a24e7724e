#include "diskmgr/naming.h"

#include <cstring>
#include <string_view>

#include "toolkit/file_names.h"
#include "toolkit/utf8.h"

namespace mq::diskmgr {

namespace {

// The bytes of the character that starts at text: a whole UTF-8 sequence,
// or one byte of a name that is not UTF-8. Paths and the names in a
// directory are UTF-8, and a ? stands for one character, not one byte.
std::size_t char_bytes(const char* text) {
    std::size_t at = 0;
    char32_t code_point = 0;
    next_utf8(std::string_view(text, strnlen(text, 4)), at, code_point);
    return at;
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Glob matching of name against pattern[0, end): * any run, ? one character.
bool glob(const char* pattern, const char* end, const char* name) {
    const char* star = nullptr;
    const char* resume = name;
    while (*name != '\0') {
        if (pattern < end && *pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (pattern < end && *pattern == '?') {
            ++pattern;
            name += char_bytes(name);
        } else if (pattern < end && lower(*pattern) == lower(*name)) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            resume += char_bytes(resume);
            name = resume;
        } else {
            return false;
        }
    }
    while (pattern < end && *pattern == '*')
        ++pattern;
    return pattern == end;
}

// Appends one part of a target name to target: pattern[p, pattern_end)
// applied to source[s, source_end).
bool build_part(const char* p, const char* pattern_end, const char* s, const char* source_end,
                char* target, int& length, int capacity) {
    auto put = [&](char c) {
        if (length + 1 >= capacity) return false;
        target[length++] = c;
        return true;
    };
    for (; p < pattern_end; ++p) {
        if (*p == '*') {
            while (s < source_end)
                if (!put(*s++)) return false;
            return true;
        }
        if (*p == '?') {
            // The source's character, all of its bytes.
            for (std::size_t n = s < source_end ? char_bytes(s) : 0; n > 0; --n)
                if (!put(*s++)) return false;
            continue;
        }
        if (!put(*p)) return false;
        // A character of the pattern takes the place of one of the source:
        // a byte of the pattern that begins a character steps over one.
        if (s < source_end && (static_cast<unsigned char>(*p) & 0xC0) != 0x80) s += char_bytes(s);
    }
    return true;
}

}  // namespace

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

int compare_ignoring_case(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // The bytes are compared unsigned, so those above 127 sort after the ASCII ones whether or
        // not char is signed.
        const unsigned char x = static_cast<unsigned char>(lower(*a));
        const unsigned char y = static_cast<unsigned char>(lower(*b));
        if (x != y || x == 0) return x - y;
    }
}

bool has_drive(const char* word) {
    return is_letter(word[0]) && word[1] == ':';
}

bool to_path(const char* word, char* path, int capacity) {
    if (has_drive(word)) {
        word += 2;
        if (*word == '\0') word = ".";
    }
    if (capacity < 1 || !name_to_path(word, path, static_cast<std::size_t>(capacity)))
        return false;
    // No byte of a UTF-8 sequence beyond ASCII is a backslash.
    for (char* p = path; *p != '\0'; ++p)
        if (*p == '\\') *p = '/';
    return true;
}

bool has_wildcards(const char* text) {
    return std::strpbrk(text, "*?") != nullptr;
}

bool match_wildcard(const char* pattern, const char* name) {
    if (!has_wildcards(pattern)) return std::strcmp(pattern, name) == 0;
    if (name[0] == '.') return false;
    const char* end = pattern + std::strlen(pattern);
    // Reading end[-1] is in bounds because a pattern that reaches this line holds at least one
    // wildcard. For "*." the dot is cut off after the name has been found to have none, which
    // leaves * to match.
    if (end[-1] == '.') {
        if (std::strchr(name, '.') != nullptr) return false;
        --end;
    }
    if (glob(pattern, end, name)) return true;
    // "NAME.*" also takes NAME without any extension.
    return end - pattern >= 2 && end[-1] == '*' && end[-2] == '.' && glob(pattern, end - 2, name);
}

bool build_target_name(const char* pattern, const char* source, char* target, int capacity) {
    if (capacity < 1) return false;
    const char* pattern_end = pattern + std::strlen(pattern);
    const char* source_end = source + std::strlen(source);
    int length = 0;
    const char* pattern_dot = std::strrchr(pattern, '.');
    if (pattern_dot == nullptr) {
        if (!build_part(pattern, pattern_end, source, source_end, target, length, capacity))
            return false;
    } else {
        // The last dot counts, so *.BAK applied to a.b.txt keeps a.b and gives a.b.BAK. A source
        // without a dot has an empty extension.
        const char* source_dot = std::strrchr(source, '.');
        const char* source_name_end = source_dot != nullptr ? source_dot : source_end;
        const char* source_extension = source_dot != nullptr ? source_dot + 1 : source_end;
        if (!build_part(pattern, pattern_dot, source, source_name_end, target, length, capacity))
            return false;
        const int name_length = length;
        // The dot stays only when an extension follows it, and the
        // extension's characters make room for it: a name that fills the
        // buffer without one still fits.
        if (length >= capacity) return false;
        target[length++] = '.';
        if (!build_part(pattern_dot + 1, pattern_end, source_extension, source_end, target, length,
                        capacity))
            return false;
        // *.* applied to README writes "README." first and then drops the dot again.
        if (length == name_length + 1) length = name_length;  // no extension: no dot
    }
    target[length] = '\0';
    return length > 0 && std::strcmp(target, ".") != 0 && std::strcmp(target, "..") != 0;
}

}  // namespace mq::diskmgr

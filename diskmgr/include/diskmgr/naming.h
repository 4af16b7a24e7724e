// Typed names and DOS wildcards, with no file system involved: a typed name
// made a path, matching a pattern against a directory entry, and the name a
// target pattern such as *.BAK gives a source file.
#pragma once

namespace mq::diskmgr {

// The letters A to Z as a to z; any other byte as it is.
char lower(char c);

// Compares a and b with the letters A to Z taken as a to z: below, equal to
// or above zero, as strcmp.
int compare_ignoring_case(const char* a, const char* b);

// True when word starts with a drive: a letter and a colon ("C:").
bool has_drive(const char* word);

// Turns a typed name, in code page 437, into a path: a leading drive
// ("C:") is dropped, the drive alone stands for the current directory, a
// backslash becomes /, and each character beyond ASCII is written in
// UTF-8, as the file system keeps names. Every other character stays as typed. Returns
// false when the path does not fit capacity bytes.
bool to_path(const char* word, char* path, int capacity);

// True when text holds * or ?.
bool has_wildcards(const char* text);

// Whether name is matched by pattern, both paths in UTF-8. A pattern
// without wildcards is that exact name. Otherwise * matches any run of
// characters and ? exactly one character, whatever its bytes,
// letters match without regard to case, a final ".*" may also match nothing
// (so *.* matches every name), a final "." matches names without a dot, and
// names starting with "." are never matched.
bool match_wildcard(const char* pattern, const char* name);

// Builds the name a file called source gets from a target pattern such as
// *.BAK: pattern and source are taken part by part (the name before the last
// dot, then the extension); in each part ? takes the source's character at
// that place, * takes the rest of the source's part, and any other character
// stands for itself. A pattern without a dot treats the whole source name as
// one part. Returns false when the result is empty, "." or "..", or does
// not fit capacity bytes.
bool build_target_name(const char* pattern, const char* source, char* target, int capacity);

}  // namespace mq::diskmgr

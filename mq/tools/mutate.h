// mq test --mutate: the program's cases run against small changes of the
// loaded program, the mistakes a knowledge engineer makes, to show whether
// the cases would notice them. The cases are read and run by mq test's own
// case runner, shared here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "mq/tools.h"
#include "quil/consultation.h"

namespace mq::tools {

// The cases of a program's case file (PROGRAM.MQT beside PROGRAM.MQP),
// parsed once. run() only reads them, so that several threads may run cases
// at once, each on a table of its own.
class program_cases {
  public:
    program_cases();
    ~program_cases();
    program_cases(const program_cases&) = delete;
    program_cases& operator=(const program_cases&) = delete;

    // Reads and parses the case file of the program file `file`; with
    // case_name, keeps only the case of that name. False after saying why
    // on err.
    bool read(const std::string& file, const char* case_name, std::FILE* err);
    // The same for a case file about to take one more case: a missing one
    // is empty, and its bytes, as read, are left in bytes.
    bool read_to_append(const std::string& file, std::string& bytes, std::FILE* err);

    const std::string& case_file() const;
    std::size_t size() const;
    const std::string& name(std::size_t i) const;
    std::int32_t line(std::size_t i) const;  // of case i's test: line
    // Whether blanks: ignore is given for the whole file.
    bool ignores_blanks() const;

    // Runs case i on run, as mq test does: true when it passes. Why it
    // fails goes to reasons, one a line; the answers it typed, in order, to
    // given.
    bool run(quil::consultation& run, std::size_t i, std::string& reasons,
             std::vector<std::string>& given) const;

  private:
    bool read_file(const std::string& file, bool missing_is_empty, std::string& bytes,
                   std::FILE* err);
    friend int test_command(const test_options&, std::FILE*, std::FILE*);
    struct parsed;
    std::unique_ptr<parsed> parsed_;
};

// mq test NAME --mutate for the program already in loaded_program(), whose
// file is `file`.
int mutate_command(const test_options& options, const std::string& file, std::FILE* out,
                   std::FILE* err);

}  // namespace mq::tools

// mq's tools on arbitrary program files and answers: the checker names
// only lines the file has, the listing is written, and mq run ends with a
// status that says how the run ended, never with a crash or a hang.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mq/tools.h"

namespace {

char directory[] = "/tmp/consultation-tools-fuzz-XXXXXX";
std::string program_path;
std::string answers_path;
std::FILE* nowhere = nullptr;

void make_own_directory() {
    if (nowhere != nullptr) return;
    if (mkdtemp(directory) == nullptr) std::abort();
    program_path = std::string(directory) + "/F.MQP";
    answers_path = std::string(directory) + "/answers";
    nowhere = std::fopen("/dev/null", "w");
    if (nowhere == nullptr) std::abort();
    std::atexit([] {
        unlink(program_path.c_str());
        unlink(answers_path.c_str());
        rmdir(directory);
    });
}

void write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
}

}  // namespace

// The first two bytes give the length of the program file; the rest are
// the answers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    make_own_directory();
    std::size_t file_size = data[0] | (static_cast<std::size_t>(data[1]) << 8);
    data += 2;
    size -= 2;
    file_size = std::min(file_size, size);
    const std::string bytes(reinterpret_cast<const char*>(data), file_size);

    // Every diagnostic names a line of the file, in order.
    const std::int32_t lines =
        static_cast<std::int32_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    std::int32_t previous = 1;
    for (const mq::tools::diagnostic& d : mq::tools::check_program(bytes)) {
        if (d.line < previous || d.line > lines || d.message.empty()) std::abort();
        previous = d.line;
    }

    write_file(program_path, data, file_size);
    write_file(answers_path, data + file_size, size - file_size);
    const int previous_directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (previous_directory < 0 || chdir(directory) != 0) std::abort();
    if (mq::tools::list_command("F", nowhere, nowhere) != 0) std::abort();
    mq::tools::run_options options;
    options.name = "F";
    options.answers = "answers";
    for (const auto format : {mq::tools::run_format::text, mq::tools::run_format::json}) {
        options.format = format;
        options.explain = format == mq::tools::run_format::text;
        const int status = mq::tools::run_command(options, stdin, nowhere, nowhere);
        if (status != 0 && status != 1) std::abort();
    }
    if (fchdir(previous_directory) != 0) std::abort();
    close(previous_directory);
    return 0;
}

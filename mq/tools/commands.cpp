// mq's subcommands on the command line: which one, and its arguments.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "mq/tools.h"

namespace mq::tools {
namespace {

constexpr char version_text[] = "mq (Morvalinqua v1.12) 1.12\n";

constexpr char help_text[] =
    "usage: mq [creator | editor | runner | helpview | diskmgr]\n"
    "       mq COMMAND PROGRAM [OPTIONS]\n"
    "\n"
    "Without an argument mq shows the main menu; with a program's name it\n"
    "starts that program of the suite.\n"
    "\n"
    "Commands for a program file PROGRAM.MQP in the current directory (the\n"
    "name is given with or without .MQP):\n"
    "  check PROGRAM   report what the runner would silently do with it\n"
    "  list PROGRAM    list it as the editor's statement page shows it\n"
    "  edit PROGRAM    edit it in $VISUAL or $EDITOR, check it, write it back\n"
    "  run PROGRAM [--answers FILE] [--format text|json] [--explain]\n"
    "                  run a consultation without the screen, answers one a line\n"
    "  help            show this text (also --help)\n"
    "\n"
    "  --version       show mq's version\n";

bool is(const char* argument, const char* word) {
    return std::strcmp(argument, word) == 0;
}

int usage(const char* line) {
    std::fprintf(stderr, "usage: %s\n", line);
    return 2;
}

constexpr char run_usage[] = "mq run PROGRAM [--answers FILE] [--format text|json] [--explain]";

// The value of an option given as --name VALUE or --name=VALUE.
const char* option_value(int argc, char** argv, int& i, const char* name) {
    const std::size_t length = std::strlen(name);
    if (std::strncmp(argv[i], name, length) != 0) return nullptr;
    if (argv[i][length] == '=') return argv[i] + length + 1;
    if (argv[i][length] != '\0' || i + 1 >= argc) return nullptr;
    return argv[++i];
}

int run_main(int argc, char** argv) {
    run_options options;
    bool only_names = false;
    for (int i = 2; i < argc; ++i) {
        const char* argument = argv[i];
        if (only_names || argument[0] != '-' || is(argument, "-")) {
            if (options.name != nullptr) return usage(run_usage);
            options.name = argument;
        } else if (is(argument, "--")) {
            only_names = true;
        } else if (is(argument, "--explain")) {
            options.explain = true;
        } else if (const char* file = option_value(argc, argv, i, "--answers")) {
            options.answers = file;
        } else if (const char* format = option_value(argc, argv, i, "--format")) {
            if (is(format, "text")) {
                options.format = run_format::text;
            } else if (is(format, "json")) {
                options.format = run_format::json;
            } else {
                return usage(run_usage);
            }
        } else {
            return usage(run_usage);
        }
    }
    if (options.name == nullptr) return usage(run_usage);
    return run_command(options, stdin, stdout, stderr);
}

}  // namespace

int tool_main(int argc, char** argv) {
    if (argc < 2) return -1;
    const char* command = argv[1];
    if (is(command, "help") || is(command, "--help")) {
        if (argc != 2) return usage("mq help");
        std::fputs(help_text, stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    if (is(command, "--version")) {
        if (argc != 2) return usage("mq --version");
        std::fputs(version_text, stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    if (is(command, "run")) return run_main(argc, argv);
    const bool check = is(command, "check");
    const bool list = is(command, "list");
    const bool edit = is(command, "edit");
    if (!check && !list && !edit) return -1;
    if (argc != 3) {
        return usage(check ? "mq check PROGRAM" : list ? "mq list PROGRAM" : "mq edit PROGRAM");
    }
    if (check) return check_command(argv[2], stdout, stderr);
    if (list) return list_command(argv[2], stdout, stderr);
    const edit_console console = {isatty(STDIN_FILENO) != 0 ? stdin : nullptr, stdout, stderr};
    return edit_command(argv[2], chosen_editor(), console);
}

}  // namespace mq::tools

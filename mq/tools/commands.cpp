// mq's subcommands on the command line: which one, its options and its
// operand, its --help, and the errors a GNU tool gives for wrong arguments.
// Every subcommand is one entry of a table, and its options one entry each
// of a table of its own, so that the parser, `mq --help`, `mq help NAME`
// and `mq NAME --help` always agree.
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <span>

#include "mq/main_menu.h"
#include "consult.h"
#include "mq/tools.h"

namespace mq::tools {
namespace {

// The GNU form: name and version, copyright, licence, warranty.
constexpr char version_text[] =
    "mq (Morvalinqua) " MQ_VERSION
    "\n"
    "Copyright (c) 2026 the Morvalinqua developers\n"
    "License MIT: the Expat licence <https://opensource.org/license/mit>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// The last lines of every --help: where bugs go, as GNU tools say it.
constexpr char bug_report_text[] =
    "\nReport bugs to: maintainers@morvalinqua.invalid\n"
    "Morvalinqua home page: <https://morvalinqua.invalid/>\n";

bool is(const char* argument, const char* word) {
    return std::strcmp(argument, word) == 0;
}

// ---- The tables -----------------------------------------------------------

struct option_entry {
    const char* name;   // "--answers"
    const char* value;  // what the option takes, as help shows it; nullptr for a flag
    const char* help;   // one line
    const char* const* choices = nullptr;  // the values allowed, when only some are
};

// The most options one subcommand has; the parser keeps a slot for each.
constexpr int max_options = 8;

// What the parser found: the program operand, and for each option of the
// subcommand's table (same index) its value, "" for a flag given, nullptr
// when not given.
struct command_line {
    const char* program = nullptr;
    const char* values[max_options] = {};
};

struct subcommand {
    const char* name;
    const char* synopsis;  // after "mq NAME "
    const char* summary;   // one line for `mq --help`
    const char* about;     // the paragraph of `mq NAME --help`
    std::span<const option_entry> options;
    int (*run)(const command_line&);
};

// The value given for the option at index, or nullptr.
const char* value_of(const command_line& line, int index) {
    return line.values[index];
}

constexpr const char* format_choices[] = {"text", "json", nullptr};
// The value of an option that takes finding codes, as help shows it.
constexpr char code_list[] = "CODE[,CODE...]";

// mq check's options, by index: check_main reads them in this order.
constexpr option_entry check_options_table[] = {
    {"--format", "text|json", "write the findings as text (the default) or as one JSON array",
     format_choices},
    {"--disable", code_list, "acknowledge every finding of these codes"},
};

int check_main(const command_line& line) {
    const char* format = value_of(line, 0);
    return check_command({line.program, format != nullptr && is(format, "json"), value_of(line, 1)},
                         stdout, stderr);
}

int list_main(const command_line& line) {
    return list_command(line.program, stdout, stderr);
}

int edit_main(const command_line& line) {
    const edit_console console = {isatty(STDIN_FILENO) != 0 ? stdin : nullptr, stdout, stderr};
    return edit_command(line.program, chosen_editor(), console);
}

// mq run's options, by index: run_main reads them in this order.
constexpr option_entry run_options_table[] = {
    {"--answers", "FILE", "read the answers from FILE, one a line ('-': standard input)"},
    {"--format", "text|json", "write the result as text (the default) or as one JSON object",
     format_choices},
    {"--explain", nullptr, "follow each conclusion with how it was reached"},
    {"--trace", nullptr, "show each statement carried out and each line passed over"},
};

int run_main(const command_line& line) {
    run_options options;
    options.name = line.program;
    options.answers = value_of(line, 0);
    const char* format = value_of(line, 1);
    options.format = format != nullptr && is(format, "json") ? run_format::json : run_format::text;
    options.explain = value_of(line, 2) != nullptr;
    options.trace = value_of(line, 3) != nullptr;
    return run_command(options, stdin, stdout, stderr);
}

constexpr const char* test_format_choices[] = {"text", "tap", "junit", "json", nullptr};

constexpr option_entry test_options_table[] = {
    {"--coverage", nullptr, "then list the IF branches and conclusions no case reached"},
    {"--generate", nullptr, "write a starter PROGRAM.MQT on standard output instead"},
    {"--format", "text|tap|junit|json",
     "write the results as text, TAP or JUnit XML, or JSON with --mutate", test_format_choices},
    {"--case", "CASE", "run only the case named CASE"},
    {"--trace", nullptr, "follow each case with its trace, as mq run --trace shows it"},
    {"--mutate", nullptr, "run the cases against small changes of the program"},
    {"--record", "CASE", "run a consultation and append it to PROGRAM.MQT as the case CASE"},
};

[[gnu::format(printf, 2, 3)]] int wrong_arguments(const char* command, const char* format, ...);

// mq test's options, by index: test_main reads them in this order.
int test_main(const command_line& line) {
    test_options options;
    options.name = line.program;
    options.coverage = value_of(line, 0) != nullptr;
    options.generate = value_of(line, 1) != nullptr;
    const char* format = value_of(line, 2);
    options.format = format == nullptr || is(format, "text") ? test_format::text
                     : is(format, "tap")                     ? test_format::tap
                     : is(format, "junit")                   ? test_format::junit
                                                             : test_format::json;
    options.case_name = value_of(line, 3);
    options.trace = value_of(line, 4) != nullptr;
    options.mutate = value_of(line, 5) != nullptr;
    if (const char* recorded = value_of(line, 6); recorded != nullptr) {
        for (const int other : {0, 1, 2, 3, 4, 5}) {
            if (value_of(line, other) == nullptr) continue;
            return wrong_arguments("test", "options '%s' and '--record' exclude each other",
                                   test_options_table[other].name);
        }
        return record_command(options.name, recorded, stdin, stdout, stderr);
    }
    if (options.generate) {
        for (const int other : {0, 2, 3, 4, 5}) {
            if (value_of(line, other) == nullptr) continue;
            return wrong_arguments("test", "options '%s' and '--generate' exclude each other",
                                   test_options_table[other].name);
        }
    }
    if (options.mutate) {
        for (const int other : {0, 4}) {
            if (value_of(line, other) == nullptr) continue;
            return wrong_arguments("test", "options '%s' and '--mutate' exclude each other",
                                   test_options_table[other].name);
        }
        if (options.format == test_format::tap || options.format == test_format::junit)
            return wrong_arguments("test", "'--mutate' writes text or json, not '%s'", format);
    } else if (options.format == test_format::json) {
        return wrong_arguments("test", "'--format json' needs '--mutate'");
    }
    return test_command(options, stdout, stderr);
}

int graph_main(const command_line& line) {
    return graph_command(line.program, stdout, stderr);
}

constexpr subcommand subcommands[] = {
    {"check", "PROGRAM [--format text|json] [--disable CODE[,CODE...]]",
     "report what the runner would silently do with it",
     "Report everything in PROGRAM.MQP that the runner would act on without a\n"
     "word, found on every path a run can take, one finding a line as\n"
     "FILE:LINE: warning: TEXT [CODE]; mq-program(5) lists the codes. A file\n"
     ".mqcheckrc in the folder or one above it acknowledges findings with lines\n"
     "disable=CODE[,CODE...] and acknowledge=CODE:TEXT. Exit status 0 when\n"
     "every finding is acknowledged, 1 with others, 2 when the file cannot be\n"
     "read.\n",
     check_options_table, check_main},
    {"list",
     "PROGRAM",
     "list it as the editor's statement page shows it",
     "List PROGRAM.MQP as the editor's statement page shows it: each line's\n"
     "number, the line, and its meaning, as UTF-8 text.\n",
     {},
     list_main},
    {"edit",
     "PROGRAM",
     "edit it in $VISUAL or $EDITOR, check it, write it back",
     "Edit PROGRAM.MQP in $VISUAL, else $EDITOR, else vi, as UTF-8 text with\n"
     "one program line a line; check the text when the editor ends and write\n"
     "it back in one step. A new name starts from an empty program.\n",
     {},
     edit_main},
    {"run", "PROGRAM [--answers FILE] [--format text|json] [--explain] [--trace]",
     "run a consultation without the screen, answers one a line",
     "Run a consultation of PROGRAM.MQP through the runner's engine without the\n"
     "screen, and write the conclusions it lists. Exit status 0 when the run\n"
     "reached CONCLUSIONS, 1 when it ended without or ran out of answers, 2\n"
     "when the program or the answers cannot be read.\n",
     run_options_table, run_main},
    {"test",
     "PROGRAM [--coverage] [--format text|tap|junit] [--case CASE] [--trace] | --generate\n"
     "   or: mq test PROGRAM --mutate [--format text|json] [--case CASE]\n"
     "   or: mq test PROGRAM --record CASE",
     "run the test cases of PROGRAM.MQT against it",
     "Run every case of PROGRAM.MQT, the program's test cases beside it, and\n"
     "write PASS or FAIL for each, then the counts (or the same as TAP or\n"
     "JUnit XML). Exit status 0 when all pass, 1 when any fails, 2 when a\n"
     "file cannot be read or parsed. With --mutate, run the cases against\n"
     "small changes of the program and note each change they miss; exit\n"
     "status 0 when they catch every change an answer could show, else 1.\n",
     test_options_table, test_main},
    {"graph",
     "PROGRAM",
     "draw its questions, decisions and conclusions as Graphviz DOT",
     "Write the consultation of PROGRAM.MQP as a Graphviz DOT graph on standard\n"
     "output: its questions, its IF decisions and its conclusions.\n",
     {},
     graph_main},
};

constexpr bool options_fit() {
    for (const subcommand& entry : subcommands) {
        if (entry.options.size() > max_options) return false;
    }
    return true;
}
static_assert(options_fit(), "a subcommand has more options than command_line holds");

const subcommand* find_subcommand(const char* name) {
    for (const subcommand& entry : subcommands) {
        if (is(name, entry.name)) return &entry;
    }
    return nullptr;
}

// ---- Output ---------------------------------------------------------------

// Ends a text written to standard output: 0, or 2 with a reason when it
// could not all be written.
int finish_output() {
    return output_written(stdout, stderr, "to standard output") ? 0 : 2;
}

int show_general_help() {
    std::fputs(
        "Usage: mq [creator | editor | runner | helpview | diskmgr]\n"
        "  or:  mq COMMAND PROGRAM [OPTION]...\n"
        "\n"
        "Without an argument mq shows the main menu; with a program's name it\n"
        "starts that program of the suite.\n"
        "\n"
        "Commands for a program file PROGRAM.MQP in the current directory (the\n"
        "name is given with or without .MQP):\n",
        stdout);
    for (const subcommand& entry : subcommands) {
        char left[24];
        std::snprintf(left, sizeof left, "%s PROGRAM", entry.name);
        std::printf("  %-15s %s\n", left, entry.summary);
    }
    std::fputs(
        "\n"
        "  help [COMMAND]  show this text, or a command's options (also --help)\n"
        "  --version       show mq's version\n"
        "\n"
        "'mq COMMAND --help' shows a command's options; '--' ends the options, so\n"
        "that a program named like one can still be given.\n",
        stdout);
    std::fputs(bug_report_text, stdout);
    return finish_output();
}

int show_help(const subcommand& entry) {
    std::printf("Usage: mq %s %s\n%s\nOptions:\n", entry.name, entry.synopsis, entry.about);
    for (const option_entry& option : entry.options) {
        char left[40];
        std::snprintf(left, sizeof left, "%s%s%s", option.name, option.value != nullptr ? " " : "",
                      option.value != nullptr ? option.value : "");
        // A long option and its value stand on a line of their own, as GNU
        // tools show them, so that every help text starts in one column.
        if (std::strlen(left) > 20) {
            std::printf("  %s\n  %-20s %s\n", left, "", option.help);
        } else {
            std::printf("  %-20s %s\n", left, option.help);
        }
    }
    std::printf("  %-20s %s\n", "--help", "show this help and exit");
    std::fputs("\n'--' ends the options: what follows is the program's name.\n", stdout);
    // The codes an option that takes them allows, for the reader and for
    // the shell's completion.
    for (const option_entry& option : entry.options) {
        if (option.value == nullptr || std::strcmp(option.value, code_list) != 0) continue;
        std::fputs("\nFinding codes:", stdout);
        for (const char* code : finding_codes())
            std::printf(" %s", code);
        std::fputs("\n", stdout);
        break;
    }
    std::fputs(bug_report_text, stdout);
    return finish_output();
}

// ---- Errors ---------------------------------------------------------------

// A wrong command line: the reason, prefixed with the command it belongs to
// ("mq" or "mq run"), a pointer to that command's help, and status 2.
[[gnu::format(printf, 2, 3)]] int wrong_arguments(const char* command, const char* format, ...) {
    // "mq: " as every other message of mq's begins; the hint names the command.
    std::fputs("mq: ", stderr);
    std::va_list details;
    va_start(details, format);
    std::vfprintf(stderr, format, details);
    va_end(details);
    // Help for `mq help` itself is mq's own.
    const bool own = command == nullptr || is(command, "help");
    std::fprintf(stderr, "\nTry 'mq%s%s --help' for more information.\n", own ? "" : " ",
                 own ? "" : command);
    return 2;
}

// ---- The parser -----------------------------------------------------------

int option_index(const subcommand& entry, const char* argument, std::size_t length) {
    for (std::size_t i = 0; i < entry.options.size(); ++i) {
        const char* name = entry.options[i].name;
        if (std::strlen(name) == length && std::strncmp(argument, name, length) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool allowed(const option_entry& option, const char* value) {
    if (option.choices == nullptr) return true;
    for (const char* const* choice = option.choices; *choice != nullptr; ++choice) {
        if (is(value, *choice)) return true;
    }
    return false;
}

// Reads argv[2...] for the subcommand: options as --name, --name VALUE or
// --name=VALUE in any order, one program operand, "--" before an operand
// that starts with a dash. --help, wherever it comes before "--", shows the
// subcommand's help.
int run_subcommand(const subcommand& entry, int argc, char** argv) {
    command_line line;
    bool only_operands = false;
    for (int i = 2; i < argc; ++i) {
        const char* argument = argv[i];
        const bool is_option = !only_operands && argument[0] == '-' && argument[1] != '\0';
        if (!is_option) {
            if (line.program != nullptr) {
                return wrong_arguments(entry.name, "extra operand '%s'", argument);
            }
            line.program = argument;
            continue;
        }
        if (is(argument, "--")) {
            only_operands = true;
            continue;
        }
        if (argument[1] != '-') {
            return wrong_arguments(entry.name, "invalid option -- '%.1s'", argument + 1);
        }
        const char* equals = std::strchr(argument, '=');
        const std::size_t length =
            equals != nullptr ? static_cast<std::size_t>(equals - argument) : std::strlen(argument);
        if (std::strncmp(argument, "--help", length) == 0 && length == 6) {
            if (equals != nullptr) {
                return wrong_arguments(entry.name, "option '--help' doesn't allow an argument");
            }
            return show_help(entry);
        }
        const int index = option_index(entry, argument, length);
        if (index < 0) return wrong_arguments(entry.name, "unrecognized option '%s'", argument);
        const option_entry& option = entry.options[static_cast<std::size_t>(index)];
        const char* value = "";
        if (option.value == nullptr) {
            if (equals != nullptr) {
                return wrong_arguments(entry.name, "option '%s' doesn't allow an argument",
                                       option.name);
            }
        } else if (equals != nullptr) {
            value = equals + 1;
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return wrong_arguments(entry.name, "option '%s' requires an argument", option.name);
        }
        if (!allowed(option, value)) {
            return wrong_arguments(entry.name, "invalid argument '%s' for '%s'", value,
                                   option.name);
        }
        line.values[index] = value;
    }
    if (line.program == nullptr) {
        return wrong_arguments(entry.name, "missing program name");
    }
    return entry.run(line);
}

// mq help [COMMAND] and mq --help [COMMAND].
int help_main(int argc, char** argv) {
    if (argc == 2 || (argc == 3 && is(argv[2], "--help"))) return show_general_help();
    if (argc > 3) return wrong_arguments("help", "extra operand '%s'", argv[3]);
    const subcommand* entry = find_subcommand(argv[2]);
    if (entry == nullptr) return wrong_arguments("help", "no such command '%s'", argv[2]);
    return show_help(*entry);
}

}  // namespace

int tool_main(int argc, char** argv) {
    if (argc < 2) return -1;
    // A "--" first ends mq's own options: what follows is only a command or
    // a program's name, never an option.
    const bool after_options = is(argv[1], "--");
    if (after_options) {
        if (argc == 2) return -1;
        ++argv;
        --argc;
    }
    const char* command = argv[1];
    if (after_options && command[0] == '-') {
        return wrong_arguments(nullptr, "unknown command '%s'", command);
    }
    if (is(command, "help") || is(command, "--help")) return help_main(argc, argv);
    if (is(command, "--version")) {
        if (argc != 2) return wrong_arguments(nullptr, "extra operand '%s'", argv[2]);
        std::fputs(version_text, stdout);
        return finish_output();
    }
    if (const subcommand* entry = find_subcommand(command)) {
        return run_subcommand(*entry, argc, argv);
    }
    if (command[0] == '-' && command[1] == '-') {
        return wrong_arguments(nullptr, "unrecognized option '%s'", command);
    }
    if (command[0] == '-' && command[1] != '\0') {
        return wrong_arguments(nullptr, "invalid option -- '%.1s'", command + 1);
    }
    if (main_menu::program_named(command) < 0)
        return wrong_arguments(nullptr, "unknown command '%s'", command);
    if (argc > 2) return wrong_arguments(nullptr, "extra operand '%s'", argv[2]);
    return -1;
}

}  // namespace mq::tools

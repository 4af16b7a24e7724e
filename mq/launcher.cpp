#include "mq/launcher.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mq/child_process.h"
#include "mq/tools.h"
#include "toolkit/backend.h"

namespace mq::main_menu {
namespace {

static_assert(path_capacity >= PATH_MAX, "realpath fills a buffer of PATH_MAX bytes");

// Joins folder, "/" and name into out; false when it does not fit. Copied by
// hand: the menu's start-up then never pulls in the formatted-output code.
bool join(char (&out)[path_capacity], const char* folder, const char* name) {
    const std::size_t folder_length = std::strlen(folder);
    const std::size_t name_length = std::strlen(name);
    if (folder_length + 1 + name_length >= path_capacity) return false;
    std::memmove(out, folder, folder_length);
    out[folder_length] = '/';
    std::memmove(out + folder_length + 1, name, name_length + 1);
    return true;
}

bool is_directory(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool is_file(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

// The user's shell: $SHELL when it is an absolute path, else /bin/sh. A
// relative name would be looked up from the current directory, where any
// file of that name could stand.
const char* shell_path() {
    const char* shell = std::getenv("SHELL");
    return shell != nullptr && shell[0] == '/' ? shell : "/bin/sh";
}

// mq's own file, as the kernel knows it (symbolic links resolved).
bool find_self(char (&out)[path_capacity]) {
    const ssize_t length = readlink("/proc/self/exe", out, path_capacity - 1);
    if (length <= 0) return false;
    out[length] = '\0';
    return true;
}

// Replaces mq with the program; returns only when that fails.
int start_in_place(int which, const suite_folders& folders) {
    char path[path_capacity];
    if (!join(path, folders.programs, program_names[which])) {
        std::fprintf(stderr, "mq: cannot find %s\n", program_names[which]);
        return 127;
    }
    if (static_cast<program>(which) == program::helpview && !help_file_here() &&
        chdir(folders.help) != 0) {
        std::fprintf(stderr, "mq: cannot enter %s: %s\n", folders.help, std::strerror(errno));
        return 127;
    }
    char* const arguments[] = {const_cast<char*>(program_names[which]), nullptr};
    execv(path, arguments);
    std::fprintf(stderr, "mq: cannot start %s: %s\n", path, std::strerror(errno));
    return 127;
}

suite_folders folders;
spawn_launcher* menu_launcher = nullptr;

}  // namespace

bool find_suite_folders(const char* mq_path, suite_folders& found) {
    const char* slash = std::strrchr(mq_path, '/');
    if (slash == nullptr) return false;
    char own_folder[path_capacity];
    const int length = slash == mq_path ? 1 : static_cast<int>(slash - mq_path);
    if (length >= path_capacity) return false;
    std::memcpy(own_folder, mq_path, static_cast<std::size_t>(length));
    own_folder[length] = '\0';

    char installed[path_capacity];
    if (!join(installed, own_folder, MQ_PROGRAMS_FROM_BIN)) return false;
    if (!is_directory(installed) || realpath(installed, found.programs) == nullptr) {
        std::memcpy(found.programs, own_folder, sizeof own_folder);
    }

    // The help file in the data folder (installed, and in the build tree,
    // which keeps the same layout), else beside mq. With neither, the help
    // viewer starts beside mq and says that the file is missing.
    char help_file[path_capacity];
    if (!join(installed, own_folder, MQ_DATA_FROM_BIN)) return false;
    if (!join(help_file, installed, "mq.hlp")) return false;
    if (!is_file(help_file) || realpath(installed, found.help) == nullptr) {
        std::memcpy(found.help, own_folder, sizeof own_folder);
    }
    return true;
}

spawn_launcher::spawn_launcher(const suite_folders& where) {
    ready_ = where.programs[0] != '\0';
    for (int i = 0; i < suite_programs; ++i) {
        if (!join(paths_[i], where.programs, program_names[i])) ready_ = false;
    }
    init_child_attributes(attributes_);
    posix_spawn_file_actions_init(&in_help_folder_);
    if (posix_spawn_file_actions_addchdir_np(&in_help_folder_, where.help) != 0) ready_ = false;
}

spawn_launcher::~spawn_launcher() {
    posix_spawn_file_actions_destroy(&in_help_folder_);
    posix_spawnattr_destroy(&attributes_);
}

bool spawn_launcher::run(program which, place where) {
    const bool is_shell = which == program::shell;
    if (!ready_ && !is_shell) return false;
    const char* path = is_shell ? shell_path() : path_of(which);
    const char* name = is_shell ? path : program_names[static_cast<int>(which)];
    char* const arguments[] = {const_cast<char*>(name), nullptr};
    const posix_spawn_file_actions_t* actions =
        where == place::help_folder ? &in_help_folder_ : nullptr;

    console_hand_over();
    int status = 0;
    const bool started = run_in_foreground(path, actions, attributes_, arguments, status);
    console_take_back();
    return started;
}

int mq_main(int argc, char** argv, int (*run_on_terminal)(void (*)())) {
    const int tool_status = tools::tool_main(argc, argv);
    if (tool_status >= 0) return tool_status;
    // What the tools leave: no argument, or the name of one of the
    // programs, either after a "--" that ends mq's options.
    const int first = argc >= 2 && std::strcmp(argv[1], "--") == 0 ? 2 : 1;
    const int which = argc == first + 1 ? program_named(argv[first]) : -1;
    char self[path_capacity];
    const bool found = find_self(self) && find_suite_folders(self, folders);
    if (which >= 0) {
        if (!found) {
            std::fprintf(stderr, "mq: cannot find the folder that holds mq\n");
            return 127;
        }
        return start_in_place(which, folders);
    }
    // Without the folders every start fails with the menu's message.
    static spawn_launcher starter(folders);
    menu_launcher = &starter;
    return run_on_terminal([] { run_main_menu(*menu_launcher); });
}

}  // namespace mq::main_menu

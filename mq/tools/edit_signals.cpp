// What a signal that ends mq does while the private copy exists.
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <iterator>

#include "edit.h"

namespace mq::tools::editing {
namespace {

// Where the private copy is: fixed buffers, since a handler may only read
// memory and call unlink.
char copy_path_for_signals[PATH_MAX];
char copy_folder_for_signals[PATH_MAX];
constexpr int cleanup_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
struct sigaction cleanup_saved[std::size(cleanup_signals)];

// Removes the private copy, then ends mq by the signal as it would have.
extern "C" void remove_copy_and_end(int signal_number) {
    unlink(copy_path_for_signals);
    rmdir(copy_folder_for_signals);
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

}  // namespace

bool watch_signals(const std::string& path, const std::string& folder) {
    if (path.size() >= sizeof copy_path_for_signals) return false;
    std::memcpy(copy_path_for_signals, path.c_str(), path.size() + 1);
    std::memcpy(copy_folder_for_signals, folder.c_str(), folder.size() + 1);
    struct sigaction cleanup;
    std::memset(&cleanup, 0, sizeof cleanup);
    cleanup.sa_handler = remove_copy_and_end;
    sigemptyset(&cleanup.sa_mask);
    for (const int signal_number : cleanup_signals)
        sigaddset(&cleanup.sa_mask, signal_number);
    for (std::size_t i = 0; i < std::size(cleanup_signals); ++i)
        sigaction(cleanup_signals[i], &cleanup, &cleanup_saved[i]);
    return true;
}

void stop_watching_signals() {
    for (std::size_t i = 0; i < std::size(cleanup_signals); ++i)
        sigaction(cleanup_signals[i], &cleanup_saved[i], nullptr);
}

}  // namespace mq::tools::editing

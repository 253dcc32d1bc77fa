#include "tests/support/Threads.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

/// The kernel marks a thread exiting (PF_EXITING in its flags) once it has left its own code for
/// good. A join returns as the thread leaves its memory, before the kernel takes it off the
/// process's task list: for a moment the list still holds a thread that has been joined.
constexpr unsigned long kExiting = 0x4;

/// Whether the task is a thread still running code of its own; false once it has gone.
bool isLive(const std::filesystem::path& task) {
    std::ifstream stat(task / "stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    // The name, in parentheses, may hold spaces: the fields are read after its closing one, the
    // flags seventh among them.
    const std::string::size_type nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) {
        return false;
    }
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string skipped;
    for (int field = 0; field < 6; ++field) {
        fields >> skipped;
    }
    unsigned long flags = 0;
    fields >> flags;
    return (flags & kExiting) == 0;
}

}  // namespace

long threadsInProcess() {
    // ThreadSanitizer starts a thread of its own the first time the process starts one, and keeps
    // it: one started and joined before the first count keeps it out of every difference of two.
    static const bool sanitizerThreadStarted = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)sanitizerThreadStarted;
    long live = 0;
    for (const std::filesystem::directory_entry& task :
         std::filesystem::directory_iterator("/proc/self/task")) {
        if (isLive(task.path())) {
            ++live;
        }
    }
    return live;
}

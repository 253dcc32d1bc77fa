#include "tests/support/Threads.h"

#include <filesystem>
#include <iterator>
#include <thread>

long threadsInProcess() {
    // ThreadSanitizer starts a thread of its own the first time the process starts one, and keeps
    // it: one started and joined before the first count keeps it out of every difference of two.
    static const bool sanitizerThreadStarted = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)sanitizerThreadStarted;
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<long>(
        std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks)));
}

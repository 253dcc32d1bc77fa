#include "tests/support/Threads.h"

#include <filesystem>
#include <iterator>

long threadsInProcess() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<long>(
        std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks)));
}

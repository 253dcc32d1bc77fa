// Console command lines: the first line is the command, the rest what the peer sends after it
// (an upload's name and data).

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/core/Console.h"
#include "engine/io/FileUtils.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::scratchFolder();
    static engine::Console* console = new engine::Console();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::string line = input.substr(0, newline);
    const std::string rest =
        newline == std::string::npos ? std::string() : input.substr(newline + 1);

    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
        fuzz::fail("no socket pair");
    }
    // What the peer sends fits the socket's buffer; then it stops sending.
    if (!rest.empty()) {
        send(fds[1], rest.data(), rest.size() < 65536 ? rest.size() : 65536, MSG_NOSIGNAL);
    }
    shutdown(fds[1], SHUT_WR);
    // "exit" closes the descriptor it was given: it gets one of its own.
    const int given = dup(fds[0]);
    console->runCommand(given, line);
    close(given);
    close(fds[0]);
    close(fds[1]);

    // Uploads land in the writable folder; each input starts with it empty.
    const std::string writable = engine::FileUtils::getInstance()->getWritablePath();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(writable, ignored)) {
        std::filesystem::remove_all(entry.path(), ignored);
    }
    return 0;
}

#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

/// The developer command interpreter: a table of named commands that inspect and steer the
/// running engine, each answering on a connected socket. Command lines come in through
/// runCommand; the console itself never listens for connections. Everything that touches the
/// Director, the run loop, the file utilities, the GL view or the caches (reports included) is
/// posted to the main thread through the Scheduler, so a handler may run on the thread that
/// serves the connection. Such a command that comes while no Director is there to run it (before
/// the first, or while one goes) is refused with a log line.
class Node;

class Console : public Ref {
public:
    struct Command {
        std::string name;
        std::string help;
        /// Takes the client's descriptor and the argument text. Empty while the engine has
        /// nothing for the command to work on.
        std::function<void(int, const std::string&)> callback;
    };

    Console();
    ~Console() override;

    /// Runs one command line for the client on fd: the command name, then after one blank the
    /// argument text (a final newline is dropped). False, with a log line, when no command of
    /// that name can run.
    bool runCommand(int fd, const std::string& line);

    /// While forwarding is on, keeps a copy of the text (one log line). Any thread may call it.
    void queueDebugString(const char* text);
    /// A copy of the texts kept so far, oldest first.
    std::vector<std::string> getDebugStrings() const;

    /// Formats into a 16386-byte buffer (longer text is cut) and sends the text without its
    /// terminating NUL. Send errors are ignored.
    static void sendFormatted(int fd, const char* format, ...)
        __attribute__((format(printf, 2, 3)));
    /// Receives one byte at a time into buffer. A newline is stored and ends the read; the answer
    /// is then the number of bytes before it. A closed peer answers 0, a receive error -1. When
    /// limit bytes arrive without a newline, *more is set and the answer is limit.
    static ssize_t readLine(int fd, char* buffer, size_t limit, bool* more);
    /// Whether the whole text reads as one finite number, with no blank before or after it.
    static bool isNumber(const std::string& text);
    /// The pieces between single blanks: two blanks in a row give an empty piece, a trailing
    /// blank gives no piece.
    static std::vector<std::string> split(const std::string& text);

private:
    void commandAllocator(int fd, const std::string& args);
    void commandConfig(int fd, const std::string& args);
    void commandDebugMessage(int fd, const std::string& args);
    void commandDirector(int fd, const std::string& args);
    void commandExit(int fd, const std::string& args);
    void commandFileUtils(int fd, const std::string& args);
    void commandFps(int fd, const std::string& args);
    void commandHelp(int fd, const std::string& args);
    void commandProjection(int fd, const std::string& args);
    void commandResolution(int fd, const std::string& args);
    void commandSceneGraph(int fd, const std::string& args);
    void commandTextures(int fd, const std::string& args);
    void commandTouch(int fd, const std::string& args);
    void commandUpload(int fd);
    void commandVersion(int fd, const std::string& args);

    /// Sends the node's description at the level's indent, then its children's one level
    /// deeper; answers the number of nodes printed.
    static int printSceneGraph(int fd, Node* node, int level);

    void addCommand(const std::string& name, const std::string& help,
                    std::function<void(int, const std::string&)> callback);

    std::string _writablePath;
    /// Ordered by name, the order in which "help" lists them.
    std::map<std::string, Command> _commands;

    // "debugmsg" switches forwarding from the connection's thread while any thread logs.
    std::atomic<bool> _sendDebugStrings;
    mutable std::mutex _debugStringsMutex;
    std::vector<std::string> _debugStrings;
    /// The identity of the last simulated touch.
    int _touchId;
};

}  // namespace engine

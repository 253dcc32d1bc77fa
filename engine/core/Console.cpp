/*
 * Serves a text command console over connected sockets: each command name maps to a help text and
 * a callback that takes the socket and the rest of the line. runCommand splits a line at its first
 * blank and dispatches. Handlers that touch the Director, GL view, file utilities or texture cache
 * post their work to the main thread and write their replies from there, while the rest answer at
 * once on the calling thread. Debug strings are queued under a mutex only while forwarding is on.
 * The upload command ignores the parsed arguments and reads a file name and base64 data straight
 * from the socket.
 */
#include "engine/core/Console.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <locale>
#include <sstream>
#include <unordered_map>

#include "engine/core/Configuration.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/io/Base64.h"
#include "engine/io/FileUtils.h"
#include "engine/math/MathUtils.h"
#include "engine/platform/ios/GLView.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {

// One formatted reply is cut to this many bytes less one: vsnprintf keeps room for its NUL, and
// the NUL is not sent.
constexpr size_t kSendBufferSize = 16386;
// An upload name stops growing at this length; any characters still waiting before its blank are
// then read as part of the data.
constexpr size_t kMaxFileNameLength = 511;
// Names of this length or more get no padding tabs in help; a shorter one gets 3 - length/8, e.g.
// 2 tabs for a 10-character name and 3 for a 5-character one.
constexpr size_t kTabsUpToLength = 24;

constexpr char kDirectorDirectives[] =
    "available director directives:\n"
    "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU "
    "consumption\n"
    "\tend, exit this app.\n"
    "\tresume, resume all scheduled timers\n"
    "\tstop, Stops the animation. Nothing will be drawn.\n"
    "\tstart, Restart the animation again, Call this function only if [director stop] was "
    "called earlier\n";

// A peer that has gone away must not raise SIGPIPE; what could not be sent is dropped.
void sendBytes(int fd, const void* bytes, size_t length) {
    send(fd, bytes, length, MSG_NOSIGNAL);
}

// Every handler that touches the Director, the run loop, the file utilities or the GL view goes
// through here, since a handler may run on the connection's thread. None is made from this
// thread: a command that comes while no Director is there, or while one goes, is refused (the
// Director logs it).
void postToMainThread(const std::function<void()>& function) {
    Director::runOnMainThread(function);
}

constexpr char kTouchDirectives[] =
    "available touch directives:\n"
    "\ttap x y: simulate touch tap at (x,y)\n"
    "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n";
constexpr char kTouchInvalidArguments[] = "touch: invalid arguments.\n";

// A swipe posts one step per unit of its longer side: coordinates further out than this would
// pile up posts without end.
constexpr double kMaxTouchCoordinate = 65536.0;

// The pieces after the directive as coordinates; false when one is no number or too far out.
bool readTouchCoordinates(const std::vector<std::string>& pieces, float* coordinates) {
    // pieces[0] is the directive, so coordinate i-1 comes from piece i; the caller checks the
    // piece count first, so coordinates has room for them all.
    for (size_t i = 1; i < pieces.size(); ++i) {
        if (!Console::isNumber(pieces[i])) {
            return false;
        }
        // isNumber has already accepted the text as a finite number in the classic locale.
        const double value = parseFloat8(pieces[i].c_str());
        // E.g. 70000 is refused while -65536 passes.
        if (std::fabs(value) > kMaxTouchCoordinate) {
            return false;
        }
        coordinates[i - 1] = static_cast<float>(value);
    }
    return true;
}

enum class TouchStep { BEGIN, MOVE, END };

// One step of a simulated touch, on the main thread: the GL view gets it in frame pixels.
void touchView(TouchStep step, std::intptr_t id, float x, float y) {
    // Runs on the main thread, so the Director and its view are read there at the moment of the
    // step.
    GLView* view = Director::getInstance()->getOpenGLView();
    if (view == nullptr) {
        logMessage("Console: there is no GL view to touch");
        return;
    }
    switch (step) {
        case TouchStep::BEGIN:
            // Each call carries a single touch: a count of 1 with pointers to the one id and the
            // one coordinate pair.
            view->beginTouches(1, &id, &x, &y);
            break;
        case TouchStep::MOVE:
            view->moveTouches(1, &id, &x, &y);
            break;
        case TouchStep::END:
            view->endTouches(1, &id, &x, &y);
            break;
    }
}

void postTouchStep(TouchStep step, std::intptr_t id, float x, float y) {
    // The values are captured by copy, so the posted step does not depend on this call's locals.
    postToMainThread([step, id, x, y]() { touchView(step, id, x, y); });
}

// One unit of the way from a towards b on an axis, scaled by step; nothing when they are equal.
float stepTowards(float position, float a, float b, float step) {
    // The direction comes from the fixed start and end, not from the current position, so every
    // step goes the same way; e.g. a=10, b=4, step 1 moves 10 to 9, and a=b leaves the position as
    // it is.
    if (a < b) {
        return position + step;
    }
    if (a > b) {
        return position - step;
    }
    return position;
}

// The "resolution" report, on the main thread.
void reportResolution(int fd) {
    Director* director = Director::getInstance();
    const GLView* view = director->getOpenGLView();
    if (view == nullptr) {
        logMessage("Console: there is no GL view to report on");
        return;
    }
    // Each float goes through saturatingTruncate before %d, which needs an int.
    const Size points = director->getWinSize();
    const Size pixels = director->getWinSizeInPixels();
    const Size design = view->getDesignResolutionSize();
    const Rect visible = view->getVisibleRect();
    Console::sendFormatted(
        fd,
        "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design "
        "resolution)\nResolution Policy: %d\nVisible Rect:\n\torigin: %d x "
        "%d\n\tsize: %d x %d\n",
        saturatingTruncate(points.width), saturatingTruncate(points.height),
        saturatingTruncate(pixels.width), saturatingTruncate(pixels.height),
        saturatingTruncate(design.width), saturatingTruncate(design.height),
        static_cast<int>(view->getResolutionPolicy()), saturatingTruncate(visible.origin.x),
        saturatingTruncate(visible.origin.y), saturatingTruncate(visible.size.width),
        saturatingTruncate(visible.size.height));
}

}  // namespace

// Touch ids start at 0 and debug forwarding starts off. The writable path is read once here, so
// the upload handler uses it without asking FileUtils from the connection's thread.
Console::Console() : _sendDebugStrings(false), _touchId(0) {
    using namespace std::placeholders;
    addCommand("allocator", "Display allocator diagnostics for all allocators",
               std::bind(&Console::commandAllocator, this, _1, _2));
    addCommand("config", "Print the Configuration object",
               std::bind(&Console::commandConfig, this, _1, _2));
    addCommand("debugmsg",
               "Whether or not to forward the debug messages on the console. Args: [on | off]",
               std::bind(&Console::commandDebugMessage, this, _1, _2));
    addCommand("director",
               "director commands, type -h or [director help] to list supported directives",
               std::bind(&Console::commandDirector, this, _1, _2));
    addCommand("exit", "Close connection to the console",
               std::bind(&Console::commandExit, this, _1, _2));
    addCommand("fileutils", "Flush or print the FileUtils info. Args: [flush | ] ",
               std::bind(&Console::commandFileUtils, this, _1, _2));
    addCommand("fps", "Turn on / off the FPS. Args: [on | off] ",
               std::bind(&Console::commandFps, this, _1, _2));
    addCommand("help", "Print this message", std::bind(&Console::commandHelp, this, _1, _2));
    addCommand("projection", "Change or print the current projection. Args: [2d | 3d]",
               std::bind(&Console::commandProjection, this, _1, _2));
    addCommand("resolution",
               "Change or print the window resolution. Args: [width height resolution_policy | ]",
               std::bind(&Console::commandResolution, this, _1, _2));
    addCommand("scenegraph", "Print the scene graph",
               std::bind(&Console::commandSceneGraph, this, _1, _2));
    addCommand("texture", "Flush or print the TextureCache info. Args: [flush | ] ",
               std::bind(&Console::commandTextures, this, _1, _2));
    addCommand("touch",
               "simulate touch event via console, type -h or [touch help] to list supported "
               "directives",
               std::bind(&Console::commandTouch, this, _1, _2));
    // upload takes nothing from the line: its name and data come from the socket itself.
    addCommand("upload", "upload file. Args: [filename base64_encoded_data]",
               [this](int fd, const std::string&) { commandUpload(fd); });
    addCommand("version", "print version string ",
               std::bind(&Console::commandVersion, this, _1, _2));

    // With no FileUtils the path stays empty and every upload is refused.
    if (FileUtils* fileUtils = FileUtils::getInstance()) {
        _writablePath = fileUtils->getWritablePath();
    }
}

Console::~Console() = default;

void Console::addCommand(const std::string& name, const std::string& help,
                         std::function<void(int, const std::string&)> callback) {
    // A second registration under the same name replaces the first.
    _commands[name] = Command{name, help, std::move(callback)};
}

// False, with a log line, both for an unknown name and for a command without a callback; a command
// that runs counts as true whatever it then does.
bool Console::runCommand(int fd, const std::string& line) {
    std::string text = line;
    // Only one trailing newline is dropped; a carriage return before it stays in the last
    // argument.
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    // The name ends at the first blank: e.g. "touch tap 3 4" gives name "touch" and args "tap 3
    // 4"; with no blank the whole line is the name and args are empty.
    const size_t blank = text.find(' ');
    const std::string name = text.substr(0, blank);
    const std::string args = blank == std::string::npos ? std::string() : text.substr(blank + 1);

    auto found = _commands.find(name);
    if (found == _commands.end()) {
        logMessage("Console: no command is named '%s'", name.c_str());
        return false;
    }
    // An entry whose callback is empty is known but refused.
    if (!found->second.callback) {
        logMessage("Console: the command '%s' is not available", name.c_str());
        return false;
    }
    found->second.callback(fd, args);
    return true;
}

void Console::queueDebugString(const char* text) {
    // While forwarding is off nothing is copied and the mutex is not taken.
    if (text == nullptr || !_sendDebugStrings.load()) {
        return;
    }
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    _debugStrings.push_back(text);
}

std::vector<std::string> Console::getDebugStrings() const {
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    // The copy is made under the lock, so the caller reads it without holding the mutex.
    return _debugStrings;
}

void Console::sendFormatted(int fd, const char* format, ...) {
    char buffer[kSendBufferSize];
    va_list args;
    va_start(args, format);
    // vsnprintf answers the full length it wanted; the send below is capped to what fit, so a
    // longer reply is cut.
    const int length = vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // A negative length means formatting failed, and nothing is sent.
    if (length < 0) {
        return;
    }
    sendBytes(fd, buffer, std::min(static_cast<size_t>(length), sizeof(buffer) - 1));
}

// Reads one byte at a time up to limit. Answers the count before a newline (the newline is stored
// but not counted), 0 when the peer closes, -1 on error, or limit with *more set when the buffer
// fills first. E.g. limit 4 and input "QUJD\n" answers 4 with more set, leaving the newline for
// the next call; an empty line also answers 0.
ssize_t Console::readLine(int fd, char* buffer, size_t limit, bool* more) {
    *more = false;
    size_t count = 0;
    while (count < limit) {
        char c;
        const ssize_t received = recv(fd, &c, 1, 0);
        if (received < 0) {
            // A signal that interrupts recv makes it read the same byte again.
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (received == 0) {
            return 0;
        }
        buffer[count] = c;
        if (c == '\n') {
            return static_cast<ssize_t>(count);
        }
        ++count;
    }
    *more = true;
    return static_cast<ssize_t>(limit);
}

bool Console::isNumber(const std::string& text) {
    std::istringstream stream(text);
    // The classic locale fixes '.' as the decimal point whatever the global locale is.
    stream.imbue(std::locale::classic());
    double number = 0;
    // noskipws makes leading blanks fail and the peek below makes trailing text fail: e.g. "12"
    // and "-3.5" pass, while " 12", "12x" and "" do not.
    stream >> std::noskipws >> number;
    // "inf" and "nan" are no coordinates: a touch stepped towards one never arrives.
    return !stream.fail() && stream.peek() == std::char_traits<char>::eof() &&
           std::isfinite(number);
}

// Splits on single blanks: consecutive blanks give empty pieces and a trailing blank adds none;
// e.g. "tap  3" gives "tap", "" and "3", and the empty piece then fails isNumber.
std::vector<std::string> Console::split(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < text.size()) {
        const size_t blank = text.find(' ', start);
        if (blank == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
    return pieces;
}

void Console::commandAllocator(int fd, const std::string&) {
    sendFormatted(fd,
                  "allocator diagnostics not available. CC_ENABLE_ALLOCATOR_DIAGNOSTICS must be "
                  "set to 1 in ccConfig");
}

void Console::commandConfig(int fd, const std::string&) {
    // The table is read and the reply written on the main thread, with the prompt after it.
    postToMainThread([fd]() {
        sendFormatted(fd, "%s", Configuration::getInstance()->getInfo().c_str());
        sendFormatted(fd, "> ");
    });
}

void Console::commandDebugMessage(int fd, const std::string& args) {
    if (args == "on" || args == "off") {
        // Only the exact words on and off change the switch; anything else, including nothing,
        // reports its state.
        _sendDebugStrings.store(args == "on");
    } else {
        sendFormatted(fd, "Debug message is: %s\n", _sendDebugStrings.load() ? "on" : "off");
    }
}

void Console::commandDirector(int fd, const std::string& args) {
    // Resuming frees a display link while the run loop walks its links: every directive acts on
    // the main thread.
    if (args == "help" || args == "-h") {
        // sizeof less one leaves the array's terminating NUL unsent.
        sendBytes(fd, kDirectorDirectives, sizeof(kDirectorDirectives) - 1);
    } else if (args == "pause") {
        postToMainThread([]() { Director::getInstance()->pause(); });
    } else if (args == "resume") {
        postToMainThread([]() { Director::getInstance()->resume(); });
    } else if (args == "stop") {
        postToMainThread([]() { Director::getInstance()->stopAnimation(); });
    } else if (args == "start") {
        postToMainThread([]() { Director::getInstance()->startAnimation(); });
    } else if (args == "end") {
        postToMainThread([]() { Director::getInstance()->end(); });
    }
}

void Console::commandExit(int fd, const std::string&) {
    // Closes the connection's socket right here, on the calling thread.
    close(fd);
}

void Console::commandFileUtils(int fd, const std::string& args) {
    if (args == "flush") {
        postToMainThread([]() {
            if (FileUtils* fileUtils = FileUtils::getInstance()) {
                fileUtils->purgeCachedEntries();
            }
        });
    } else if (args.empty()) {
        postToMainThread([fd]() {
            FileUtils* fileUtils = FileUtils::getInstance();
            if (fileUtils == nullptr) {
                logMessage("Console: there are no file utilities to report on");
                return;
            }
            sendFormatted(fd, "\nSearch Paths:\n");
            for (const std::string& path : fileUtils->getSearchPaths()) {
                sendFormatted(fd, "%s\n", path.c_str());
            }
            sendFormatted(fd, "\nResolution Order:\n");
            for (const std::string& order : fileUtils->getResolutionOrder()) {
                sendFormatted(fd, "%s\n", order.c_str());
            }
            sendFormatted(fd, "\nWriteble Path:\n");
            sendFormatted(fd, "%s\n", fileUtils->getWritablePath().c_str());
            sendFormatted(fd, "\nFull Path Cache:\n");
            // Lists each cached name with the full path it resolved to.
            for (const auto& entry : fileUtils->_fullPathCache) {
                sendFormatted(fd, "%s -> %s\n", entry.first.c_str(), entry.second.c_str());
            }
            sendFormatted(fd, "> ");
        });
    } else {
        // Answered at once, with no trailing newline or prompt.
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing",
                      args.c_str());
    }
}

void Console::commandTextures(int fd, const std::string& args) {
    if (args == "flush") {
        postToMainThread([]() {
            // Both branches reach the cache through the Director on the main thread; flush sends
            // no reply.
            if (TextureCache* cache = Director::getInstance()->getTextureCache()) {
                cache->removeAllTextures();
            }
        });
    } else if (args.empty()) {
        postToMainThread([fd]() {
            TextureCache* cache = Director::getInstance()->getTextureCache();
            if (cache == nullptr) {
                logMessage("Console: there is no texture cache to report on");
                return;
            }
            sendFormatted(fd, "%s", cache->dumpDebugInfo().c_str());
            sendFormatted(fd, "> ");
        });
    } else {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing",
                      args.c_str());
    }
}

void Console::commandTouch(int fd, const std::string& args) {
    if (args == "help" || args == "-h") {
        sendBytes(fd, kTouchDirectives, sizeof(kTouchDirectives) - 1);
        return;
    }
    const std::vector<std::string> pieces = split(args);
    // "touch" with nothing after it does nothing and sends no reply.
    if (pieces.empty()) {
        return;
    }

    if (pieces[0] == "tap") {
        float point[2];
        if (pieces.size() != 3 || !readTouchCoordinates(pieces, point)) {
            sendBytes(fd, kTouchInvalidArguments, sizeof(kTouchInvalidArguments) - 1);
            return;
        }
        // The id comes from rand seeded with the current second, so two touches within the same
        // second get the same id.
        std::srand(static_cast<unsigned int>(std::time(nullptr)));
        _touchId = std::rand();
        const std::intptr_t id = _touchId;
        const float x = point[0];
        const float y = point[1];
        // Begin and end run in one posted task, back to back.
        postToMainThread([id, x, y]() {
            touchView(TouchStep::BEGIN, id, x, y);
            touchView(TouchStep::END, id, x, y);
        });
    } else if (pieces[0] == "swipe") {
        float ends[4];
        if (pieces.size() != 5 || !readTouchCoordinates(pieces, ends)) {
            sendBytes(fd, kTouchInvalidArguments, sizeof(kTouchInvalidArguments) - 1);
            return;
        }
        const float x1 = ends[0];
        const float y1 = ends[1];
        const float x2 = ends[2];
        const float y2 = ends[3];
        std::srand(static_cast<unsigned int>(std::time(nullptr)));
        _touchId = std::rand();
        const std::intptr_t id = _touchId;

        // Each step below is its own posted task, carrying values computed now on the calling
        // thread.
        postTouchStep(TouchStep::BEGIN, id, x1, y1);
        // E.g. from (0,0) to (10,4): dx 10, dy 4, ratio 0.4; nine moves go from (1,0.4) to
        // (9,3.6), and the end step then posts (10,4) directly.
        float dx = std::fabs(x1 - x2);
        float dy = std::fabs(y1 - y2);
        float x = x1;
        float y = y1;
        // Unit steps along the longer side; the shorter side moves by the ratio of the two
        // distances as they were at the start, so the swipe ends where it should.
        if (dx > dy) {
            const float ratio = dy / dx;
            // A distance of 1 or less along the longer side posts no moves at all.
            while (dx > 1) {
                x = stepTowards(x, x1, x2, 1);
                y = stepTowards(y, y1, y2, ratio);
                postTouchStep(TouchStep::MOVE, id, x, y);
                dx -= 1;
            }
        } else {
            // Equal ends give dy 0: the ratio is 0 and no move is posted, so a swipe to the same
            // point is just begin then end. Equal nonzero sides come here with ratio 1.
            const float ratio = dy > 0 ? dx / dy : 0;
            while (dy > 1) {
                x = stepTowards(x, x1, x2, ratio);
                y = stepTowards(y, y1, y2, 1);
                postTouchStep(TouchStep::MOVE, id, x, y);
                dy -= 1;
            }
        }
        postTouchStep(TouchStep::END, id, x2, y2);
    }
}

void Console::commandFps(int fd, const std::string& args) {
    if (args == "on" || args == "off") {
        const bool on = args == "on";
        postToMainThread([on]() { Director::getInstance()->setDisplayStats(on); });
    } else {
        // Without on or off, the state is read and reported from the main thread.
        postToMainThread([fd]() {
            sendFormatted(fd, "FPS is: %s\n",
                          Director::getInstance()->isDisplayStats() ? "on" : "off");
        });
    }
}

void Console::commandHelp(int fd, const std::string&) {
    // The heading goes out with its terminating NUL.
    static const char kHeading[] = "\nAvailable commands:\n";
    sendBytes(fd, kHeading, sizeof(kHeading));
    for (const auto& entry : _commands) {
        const Command& command = entry.second;
        sendFormatted(fd, "\t%s", command.name.c_str());
        const size_t length = command.name.length();
        if (length < kTabsUpToLength) {
            const size_t tabs = 3 - length / 8;
            // Sends the first tabs characters of the three-tab literal.
            sendBytes(fd, "\t\t\t", tabs);
        }
        sendFormatted(fd, "%s\n", command.help.c_str());
    }
}

void Console::commandProjection(int fd, const std::string& args) {
    if (args.empty()) {
        postToMainThread([fd]() {
            const char* name = "unknown";
            // Each of the three projections has a name; any other value reports "unknown".
            switch (Director::getInstance()->getProjection()) {
                case Director::Projection::_2D:
                    name = "2d";
                    break;
                case Director::Projection::_3D:
                    name = "3d";
                    break;
                case Director::Projection::CUSTOM:
                    name = "custom";
                    break;
            }
            sendFormatted(fd, "Current projection: %s\n", name);
        });
    } else if (args == "2d" || args == "3d") {
        const Director::Projection projection =
            args == "2d" ? Director::Projection::_2D : Director::Projection::_3D;
        postToMainThread([projection]() { Director::getInstance()->setProjection(projection); });
    } else {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n",
                      args.c_str());
    }
}

void Console::commandResolution(int fd, const std::string& args) {
    if (args.empty()) {
        postToMainThread([fd]() { reportResolution(fd); });
        return;
    }

    // Width, height and policy; each number that cannot be read, and all after it, count 0.
    int values[3] = {0, 0, 0};
    std::istringstream stream(args);
    stream.imbue(std::locale::classic());
    // E.g. "800 600" gives policy 0, and "abc 600 2" gives all three 0, since a failed stream
    // fails every later read.
    for (int& value : values) {
        if (!(stream >> value)) {
            value = 0;
        }
    }
    const float width = static_cast<float>(values[0]);
    const float height = static_cast<float>(values[1]);
    // The third number becomes the policy's value as it is.
    const ResolutionPolicy policy = static_cast<ResolutionPolicy>(values[2]);
    postToMainThread([width, height, policy]() {
        GLView* view = Director::getInstance()->getOpenGLView();
        if (view == nullptr) {
            logMessage("Console: there is no GL view to resize");
            return;
        }
        view->setDesignResolutionSize(width, height, policy);
    });
}

void Console::commandSceneGraph(int fd, const std::string&) {
    postToMainThread([fd]() {
        sendFormatted(fd, "\n");
        // The count includes the running scene itself.
        const int total = printSceneGraph(fd, Director::getInstance()->getRunningScene(), 0);
        sendFormatted(fd, "Total Nodes: %d\n", total);
        sendFormatted(fd, "> ");
    });
}

int Console::printSceneGraph(int fd, Node* node, int level) {
    // Before the first scene runs there is no tree to print.
    if (node == nullptr) {
        return 0;
    }
    // Depth shows as one dash per level: the scene has none, its children one, their children two.
    const std::string indent(static_cast<size_t>(level), '-');
    sendBytes(fd, indent.data(), indent.size());
    sendFormatted(fd, " %s\n", node->getDescription().c_str());
    int total = 1;
    for (Node* child : node->getChildren()) {
        // Each subtree's count is added, so the total is every node printed.
        total += printSceneGraph(fd, child, level + 1);
    }
    return total;
}

void Console::commandUpload(int fd) {
    // The name is read from the stream itself, up to the blank that starts the data.
    std::string name;
    while (name.size() < kMaxFileNameLength) {
        char c;
        const ssize_t received = recv(fd, &c, 1, 0);
        // An interrupted read retries; a closed or failed stream ends the name where it stands.
        if (received < 0 && errno == EINTR) {
            continue;
        }
        // The blank that ends the name is consumed and not kept.
        if (received <= 0 || c == ' ') {
            break;
        }
        name.push_back(c);
    }

    // None of these may appear in a name; a NUL would silently shorten it.
    static const char kInvalidCharacters[] = ":/\\?%*<>\"|\r\n\t";
    if (name.find_first_of(kInvalidCharacters, 0, sizeof(kInvalidCharacters)) !=
        std::string::npos) {
        static const char kInvalidName[] = "upload: invalid file name!\n";
        // sizeof without less one: this reply, like the help heading, goes out with its NUL.
        sendBytes(fd, kInvalidName, sizeof(kInvalidName));
        return;
    }

    static const char kCannotCreate[] = "can't create file!\n";
    // Without a writable folder the name would land wherever the process happens to run.
    FILE* file = _writablePath.empty() ? nullptr : std::fopen((_writablePath + name).c_str(), "wb");
    if (file == nullptr) {
        sendBytes(fd, kCannotCreate, sizeof(kCannotCreate));
        return;
    }

    // The data comes as base64 in blocks of four, ended by a newline or the end of the stream.
    for (;;) {
        char block[4];
        std::memset(block, '=', sizeof(block));
        bool more = false;
        // At most four bytes per call, so every decoded block is one base64 quantum of four
        // characters.
        readLine(fd, block, sizeof(block), &more);
        // Only a block that filled all four bytes is decoded: a newline, close or error ends the
        // upload, and bytes read into that last short block are dropped.
        if (!more) {
            break;
        }
        unsigned char* decoded = nullptr;
        // The output pointer starts null and is freed after every block.
        const int length =
            base64Decode(reinterpret_cast<unsigned char*>(block), sizeof(block), &decoded);
        // A block that decodes to nothing writes nothing.
        if (length > 0) {
            std::fwrite(decoded, 1, static_cast<size_t>(length), file);
        }
        std::free(decoded);
    }
    // The file is closed once the data ends; no reply is sent on success.
    std::fclose(file);
}

void Console::commandVersion(int fd, const std::string&) {
    // Answered at once on the calling thread, since the version text needs no main-thread state.
    sendFormatted(fd, "%s\n", engineVersion());
}

}  // namespace engine

/*
 * Tests the Director's console by running command lines against one end of a connected Unix socket
 * pair and reading the other end as the peer. Some commands answer at once, on the calling thread;
 * others post work that only acts, and only reports, when the Scheduler's update runs on the main
 * thread. The fixtures build either a Director with a recording GL view or a bare Console with no
 * Director alive. The last tests check the console's static helpers for splitting, number parsing,
 * line reading and formatted sending.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Configuration.h"
#include "engine/core/Console.h"
#include "engine/core/Director.h"
#include "engine/core/DisplayLinkDirector.h"
#include "engine/core/Scheduler.h"
#include "engine/io/FileUtils.h"
#include "tests/support/DirectorFixture.h"

namespace engine {
namespace {

using test::DirectorFixture;
using test::RecordingGLView;

// The one expected reply for both "director -h" and "director help".
const std::string kDirectorDirectives =
    "available director directives:\n"
    "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU "
    "consumption\n"
    "\tend, exit this app.\n"
    "\tresume, resume all scheduled timers\n"
    "\tstop, Stops the animation. Nothing will be drawn.\n"
    "\tstart, Restart the animation again, Call this function only if [director stop] was "
    "called earlier\n";

// The explicit length of 28 keeps the trailing NUL, which the console sends as part of the reply;
// a plain literal would stop at 27 characters.
const std::string kInvalidName("upload: invalid file name!\n\0", 28);

// Everything the peer can read without waiting.
std::string drain(int fd) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        // MSG_DONTWAIT makes an empty socket return -1 at once, and a closed peer returns 0;
        // either ends the loop with what was gathered.
        const ssize_t received = recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (received <= 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<size_t>(received));
    }
}

void sendAll(int fd, const std::string& bytes) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE; the ASSERT
    // only returns from this helper, so the calling test goes on.
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
}

std::string fileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string, so a missing upload compares unequal to
    // any expected contents.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The Director's console with a GL view of 640 x 960 pixels, talking to a peer over a
// connected socket pair.
class ConsoleTest : public DirectorFixture {
protected:
    void SetUp() override {
        // The cast holds only while getInstance hands back a DisplayLinkDirector.
        director = static_cast<DisplayLinkDirector*>(Director::getInstance());
        auto* view = new RecordingGLView(&viewLog);
        director->setGLView(view);
        // The release balances the reference that new gave; from here the view lives as long as
        // the Director keeps it.
        view->release();
        console = director->getConsole();
        ASSERT_NE(console, nullptr);
        int fds[2];
        // The console is given the server end; the test reads and writes the client end as the
        // remote peer.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        server = fds[0];
        client = fds[1];
    }

    void TearDown() override {
        // A test that has seen an end closed elsewhere sets it to -1 so it is not closed twice.
        if (server >= 0) {
            close(server);
        }
        if (client >= 0) {
            close(client);
        }
        DirectorFixture::TearDown();
    }

    // Runs one command line and answers what the console sent at once.
    std::string reply(const std::string& line) {
        // Only what the console wrote before runCommand returned is drained; posted work has not
        // run yet.
        EXPECT_TRUE(console->runCommand(server, line)) << line;
        return drain(client);
    }

    // The frame loop's turn: the Scheduler runs what was posted for the main thread.
    void runPosted() { director->getScheduler()->update(0); }

    std::string writablePath() { return FileUtils::getInstance()->getWritablePath(); }

    // Both ends stay -1 until SetUp opens them.
    DisplayLinkDirector* director = nullptr;
    Console* console = nullptr;
    std::vector<std::string> viewLog;
    int server = -1;
    int client = -1;
};

TEST_F(ConsoleTest, HelpListsEveryCommandInNameOrderAfterTheHeadingAndItsNul) {
    const std::string expected =
        std::string("\nAvailable commands:\n\0", 22) +
        "\tallocator\t\tDisplay allocator diagnostics for all allocators\n"
        "\tconfig\t\t\tPrint the Configuration object\n"
        "\tdebugmsg\t\tWhether or not to forward the debug messages on the console. Args: [on | "
        "off]\n"
        "\tdirector\t\tdirector commands, type -h or [director help] to list supported "
        "directives\n"
        "\texit\t\t\tClose connection to the console\n"
        "\tfileutils\t\tFlush or print the FileUtils info. Args: [flush | ] \n"
        "\tfps\t\t\tTurn on / off the FPS. Args: [on | off] \n"
        "\thelp\t\t\tPrint this message\n"
        "\tprojection\t\tChange or print the current projection. Args: [2d | 3d]\n"
        "\tresolution\t\tChange or print the window resolution. Args: [width height "
        "resolution_policy | ]\n"
        "\tscenegraph\t\tPrint the scene graph\n"
        "\ttexture\t\t\tFlush or print the TextureCache info. Args: [flush | ] \n"
        "\ttouch\t\t\tsimulate touch event via console, type -h or [touch help] to list "
        "supported directives\n"
        "\tupload\t\t\tupload file. Args: [filename base64_encoded_data]\n"
        "\tversion\t\t\tprint version string \n";
    // The trailing newline of a line read from the socket must not change the command that is
    // found.
    EXPECT_EQ(reply("help"), expected);
    EXPECT_EQ(reply("help\n"), expected);
}

TEST_F(ConsoleTest, ImmediateRepliesAreByteExact) {
    // Pinning the size makes any change to the directive text show up here as well as in the reply
    // checks.
    ASSERT_EQ(kDirectorDirectives.size(), 329u);
    const struct {
        const char* line;
        std::string answer;
    } cases[] = {
        {"version", "engine 3.6\n"},
        {"allocator",
         "allocator diagnostics not available. CC_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 "
         "in ccConfig"},
        {"director -h", kDirectorDirectives},
        {"director help", kDirectorDirectives},
        {"director dance", ""},
        {"fileutils bogus",
         "Unsupported argument: 'bogus'. Supported arguments: 'flush' or nothing"},
        {"projection 4d", "Unsupported argument: '4d'. Supported arguments: '2d' or '3d'\n"},
        {"debugmsg", "Debug message is: off\n"},
        {"debugmsg maybe", "Debug message is: off\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reply(c.line), c.answer) << c.line;
    }
    // Unlike fps and projection, debugmsg takes effect at once, with no posted work to run.
    reply("debugmsg on");
    EXPECT_EQ(reply("debugmsg"), "Debug message is: on\n");
}

TEST_F(ConsoleTest, ReportsOnTheDirectorAreSentFromTheMainThread) {
    const struct {
        const char* line;
        std::string answer;
    } cases[] = {
        {"projection", "Current projection: 3d\n"},
        {"fps", "FPS is: off\n"},
        {"fps maybe", "FPS is: off\n"},
    };
    for (const auto& c : cases) {
        // The report is posted, so nothing comes back until runPosted.
        EXPECT_EQ(reply(c.line), "") << c.line;
        runPosted();
        EXPECT_EQ(drain(client), c.answer) << c.line;
    }
}

TEST_F(ConsoleTest, PostedCommandsActWhenTheSchedulerRuns) {
    EXPECT_EQ(reply("fps on"), "");
    EXPECT_EQ(reply("projection 2d"), "");
    EXPECT_EQ(reply("director pause"), "");
    EXPECT_EQ(reply("director stop"), "");
    EXPECT_EQ(reply("config"), "");
    // None of the five posted commands has acted before the Scheduler runs.
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_EQ(director->getProjection(), Director::Projection::_3D);
    EXPECT_FALSE(director->isPaused());
    EXPECT_FALSE(director->isInvalid());

    runPosted();
    EXPECT_TRUE(director->isDisplayStats());
    EXPECT_EQ(director->getProjection(), Director::Projection::_2D);
    EXPECT_TRUE(director->isPaused());
    EXPECT_TRUE(director->isInvalid());
    // The config report ends with the "> " prompt.
    EXPECT_EQ(drain(client), Configuration::getInstance()->getInfo() + "> ");
    reply("fps");
    reply("projection");
    runPosted();
    // The two reports arrive in the order their commands were run.
    EXPECT_EQ(drain(client), "FPS is: on\nCurrent projection: 2d\n");
}

// The connection's thread runs the command lines; nothing of the Director, its run loop, the
// file utilities or the GL view changes, and nothing is reported, until the main thread runs
// what was posted, in the order it was posted.
TEST_F(ConsoleTest, CommandsFromTheConnectionThreadActOnlyOnTheMainThread) {
    bundle.writeFile("Images/a.png", "x");
    FileUtils* fileUtils = FileUtils::getInstance();
    fileUtils->addSearchPath("Images");
    const std::string fullPath = fileUtils->resolveFullPath("a.png");
    // Pausing and stopping first lets the later resume and start show a visible change.
    director->pause();
    director->stopAnimation();

    const std::string lines[] = {
        "fileutils",       "fileutils flush",      "fileutils",
        "director resume", "director start",       "fps",
        "projection",      "resolution 640 640 1", "resolution",
        "director end",
    };
    std::thread connection([this, &lines]() {
        for (const std::string& line : lines) {
            EXPECT_TRUE(console->runCommand(server, line)) << line;
        }
    });
    // Joining first means every line has been run and posted before anything is checked on this
    // thread.
    connection.join();
    EXPECT_TRUE(director->isPaused());
    EXPECT_TRUE(director->isInvalid());
    EXPECT_FALSE(director->isPurgeRequested());
    // The window keeps the 640 x 960 size from SetUp until the posted resolution change runs.
    EXPECT_EQ(director->getWinSize().height, 960);
    EXPECT_EQ(drain(client), "");

    runPosted();
    EXPECT_FALSE(director->isPaused());
    EXPECT_FALSE(director->isInvalid());
    EXPECT_TRUE(director->isPurgeRequested());
    EXPECT_EQ(director->getWinSize().height, 640);
    const std::string replies = drain(client);
    // The first report still lists the look-up; the flush posted after it empties the cache.
    const std::string cached = "a.png -> " + fullPath + "\n";
    const size_t first = replies.find(cached);
    ASSERT_NE(first, std::string::npos) << replies;
    // Exactly one copy shows that the third fileutils report came after the flush.
    EXPECT_EQ(replies.find(cached, first + 1), std::string::npos) << replies;
    const size_t fps = replies.find("FPS is: off\n");
    const size_t projection = replies.find("Current projection: 3d\n");
    const size_t resolution = replies.find("\t640 x 640 (design resolution)");
    EXPECT_LT(first, fps) << replies;
    EXPECT_LT(fps, projection) << replies;
    // A missing string gives npos, the largest size_t, so a less-than with a missing later string
    // would still pass; the check below guards the last one.
    EXPECT_LT(projection, resolution) << replies;
    EXPECT_NE(resolution, std::string::npos) << replies;
}

TEST_F(ConsoleTest, ResolutionChangesTheDesignSizeOnTheMainThreadAndReportsTheWindow) {
    EXPECT_EQ(reply("resolution 640 640 1"), "");
    EXPECT_EQ(director->getWinSize().height, 960);
    runPosted();
    // No border on a 640 x 960 frame: the scale is 1.5, so 426.67 x 640 points show, from 106.67.
    EXPECT_EQ(reply("resolution"), "");
    runPosted();
    // The visible rect truncates the fractions: 106.67 is sent as 106 and 426.67 as 426.
    EXPECT_EQ(drain(client),
              "Window Size:\n\t640 x 640 (points)\n\t640 x 640 (pixels)\n\t640 x 640 (design "
              "resolution)\nResolution Policy: 1\nVisible Rect:\n\torigin: 106 x 0\n\tsize: 426 x "
              "640\n");
}

TEST_F(ConsoleTest, FileUtilsReportListsPathsAndCachedLookUpsUntilFlushed) {
    bundle.writeFile("Images/a.png", "x");
    FileUtils* fileUtils = FileUtils::getInstance();
    fileUtils->addSearchPath("Images");
    const std::string fullPath = fileUtils->resolveFullPath("a.png");
    ASSERT_EQ(fullPath, bundle.path("Images/a.png"));

    // The expected report is built from FileUtils' own getters, so it holds for whatever search
    // paths and writable path the bundle gives.
    std::string head = "\nSearch Paths:\n";
    for (const std::string& path : fileUtils->getSearchPaths()) {
        head += path + "\n";
    }
    head += "\nResolution Order:\n";
    for (const std::string& order : fileUtils->getResolutionOrder()) {
        head += order + "\n";
    }
    head += "\nWriteble Path:\n" + fileUtils->getWritablePath() + "\n\nFull Path Cache:\n";

    EXPECT_EQ(reply("fileutils"), "");
    runPosted();
    EXPECT_EQ(drain(client), head + "a.png -> " + fullPath + "\n> ");

    EXPECT_EQ(reply("fileutils flush"), "");
    runPosted();
    reply("fileutils");
    runPosted();
    // After the flush the cache section is empty and the prompt follows at once.
    EXPECT_EQ(drain(client), head + "> ");
}

TEST_F(ConsoleTest, UploadWritesTheDecodedBlocksUnderTheWritablePath) {
    // The name and the encoded data are sent before the command, so upload finds them waiting on
    // the socket.
    sendAll(client, "hello.bin TWFuTWE=\n");
    EXPECT_EQ(reply("upload"), "");
    EXPECT_EQ(fileContents(writablePath() + "hello.bin"), "ManMa");
}

TEST_F(ConsoleTest, UploadKeepsTheWholeBlocksThatArrivedBeforeThePeerStopped) {
    sendAll(client, "part.bin TWFuTW");
    // Shutting down the write side makes the console see the end after "TWFuTW": only the whole
    // four-character block "TWFu" decodes, to "Man", and the last two characters are dropped.
    shutdown(client, SHUT_WR);
    EXPECT_EQ(reply("upload"), "");
    EXPECT_EQ(fileContents(writablePath() + "part.bin"), "Man");
}

TEST_F(ConsoleTest, UploadRefusesUnsafeNamesBeforeWritingAnything) {
    const std::string names[] = {
        "a/b",  "..\\up", "c:d", "what?",  "100%",  "all*",  "<in",
        "out>", "\"q\"",  "a|b", "tab\tx", "cr\rx", "nl\nx", std::string("nul\0x", 5),
    };
    for (const std::string& name : names) {
        sendAll(client, name + " TWFu\n");
        // Each refusal is the same 28 bytes, NUL included.
        EXPECT_EQ(reply("upload"), kInvalidName) << name;
        // The data after the name is the client's to resend; it is not read.
        char rest[5];
        // The blank after the name has been consumed, so five bytes are left; reading them keeps
        // the next name from starting in the middle of this one's data.
        ASSERT_EQ(recv(server, rest, sizeof(rest), 0), 5);
    }
    // No refused name may have created anything in the writable folder.
    EXPECT_TRUE(std::filesystem::is_empty(writablePath()));
}

TEST_F(ConsoleTest, UploadThatCannotCreateItsFileSaysSo) {
    // An empty name is the writable folder itself.
    sendAll(client, " TWFu\n");
    // 19 characters of text and the NUL make 20 bytes.
    EXPECT_EQ(reply("upload"), std::string("can't create file!\n\0", 20));
}

TEST_F(ConsoleTest, ExitClosesTheConnection) {
    reply("exit");
    char byte;
    // A zero-length recv means the console closed its end.
    EXPECT_EQ(recv(client, &byte, 1, 0), 0);
    // The console has closed this descriptor; clearing it keeps TearDown from closing a number
    // that may already be reused.
    server = -1;
}

TEST_F(ConsoleTest, RepliesToAPeerThatHasGoneRaiseNoSignal) {
    close(client);
    client = -1;
    // Each of these writes to the server end after the peer has closed it, so a SIGPIPE would end
    // the whole test run.
    for (const char* line : {"help", "version", "director -h", "upload", "projection 4d"}) {
        EXPECT_TRUE(console->runCommand(server, line)) << line;
    }
}

TEST_F(ConsoleTest, ArbitraryCommandLinesNeverCrash) {
    const struct {
        std::string line;
        bool runs;
    } cases[] = {
        {"", false},
        {" ", false},
        {"\n", false},
        {"\xff\xfe zz", false},
        {std::string("help\0x", 6), false},
        {std::string(300, 'a'), false},
        {"HELP", false},
        {"texture", true},
        {"scenegraph", true},
        {"touch tap inf 0", true},
        {"resolution abc", true},
        {"resolution 99999999999 -5 x", true},
        {"resolution 1 1 99", true},
        {"resolution 2147483647 1 4", true},
        {"projection  2d", true},
        {"director  pause", true},
        {"fileutils  ", true},
        {"fps on ", true},
        {"debugmsg  on", true},
        {"version extra words", true},
    };
    for (const auto& c : cases) {
        // Empty, blank, non-ASCII, NUL-split, overlong and uppercase lines find no command; lines
        // with extra or doubled blanks still run. runPosted after each lets any posted work with
        // odd arguments run as well.
        EXPECT_EQ(console->runCommand(server, c.line), c.runs) << c.line.substr(0, 40);
        runPosted();
    }
    // Sizes far beyond an int are still reported.
    drain(client);
    // The earlier resolution cases may have posted sizes far past an int; the report must still be
    // produced.
    EXPECT_TRUE(console->runCommand(server, "resolution"));
    runPosted();
    EXPECT_NE(drain(client).find("(design resolution)"), std::string::npos);
}

// A console of the test's own, kept past every Director; each test starts and ends without one.
class ConsoleBetweenDirectorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A Director left by an earlier test is ended first, so the console starts with none
        // alive.
        purgeDirector();
        // This console is made directly, not taken from a Director, so it outlives each Director a
        // test makes.
        console = new Console();
    }

    void TearDown() override {
        console->release();
        purgeDirector();
    }

    static void purgeDirector() {
        if (Director* director = Director::getExistingInstance()) {
            director->end();
            // end followed by mainLoop is how each test here tears a Director down; the assert
            // below confirms none remains.
            director->mainLoop();
        }
        ASSERT_EQ(Director::getExistingInstance(), nullptr);
    }

    TempBundle bundle;
    Console* console = nullptr;
};

TEST_F(ConsoleBetweenDirectorsTest, WorkForTheMainThreadThatNoDirectorRunsIsRefusedWithOneLine) {
    testing::internal::CaptureStdout();
    // With fd -1 no reply can be sent; runCommand still answers true and the refusal goes to
    // stdout as one line.
    EXPECT_TRUE(console->runCommand(-1, "director pause"));
    const std::string refused = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(refused.begin(), refused.end(), '\n'), 1) << refused;
    // Refusing the work must not create a Director as a side effect.
    EXPECT_EQ(Director::getExistingInstance(), nullptr);

    // Taken by a Director that goes before its next tick: one line for all that it drops.
    Director* director = Director::getInstance();
    EXPECT_TRUE(console->runCommand(-1, "director pause"));
    // Both are posted to the new Director and never run, since it ends before any scheduler
    // update.
    EXPECT_TRUE(console->runCommand(-1, "fps on"));
    testing::internal::CaptureStdout();
    director->end();
    director->mainLoop();
    const std::string dropped = testing::internal::GetCapturedStdout();
    // The count in the message matches the two commands posted above.
    EXPECT_NE(dropped.find("2 functions posted for the main thread are dropped"), std::string::npos)
        << dropped;
}

TEST_F(ConsoleBetweenDirectorsTest,
       CommandsFromAnotherThreadWhileDirectorsComeAndGoReachNoFreedOne) {
    std::atomic<bool> done{false};
    // Counts the commands that have returned, so the main thread can tell when one began after the
    // Director was made.
    std::atomic<long> commands{0};
    testing::internal::CaptureStdout();
    std::thread connection([&]() {
        while (!done.load()) {
            console->runCommand(-1, "director pause");
            commands.fetch_add(1);
        }
    });
    for (int round = 0; round < 40; ++round) {
        // Commands go on while the Director is made, lives and is purged. Each round waits for
        // two more once it is made: the first may have begun before, and been refused, but the
        // second began after the first returned, and reaches this Director.
        Director* director = Director::getInstance();
        const long before = commands.load();
        while (commands.load() < before + 2) {
            std::this_thread::yield();
        }
        // Runs the posted pause that the second command delivered to this Director.
        director->getScheduler()->update(0);
        EXPECT_TRUE(director->isPaused());
        director->end();
        director->mainLoop();
    }
    done.store(true);
    connection.join();
    // Stdout is captured only to keep the refusal lines out of the test log.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Director::getExistingInstance(), nullptr);
}

TEST(ConsoleHelpers, SplitKeepsEmptyPiecesBetweenDoubleBlanks) {
    using Pieces = std::vector<std::string>;
    const struct {
        const char* text;
        Pieces pieces;
    } cases[] = {
        {"", Pieces{}},
        {"tap 1 2", Pieces{"tap", "1", "2"}},
        {"tap  1 2", Pieces{"tap", "", "1", "2"}},
        {"tap 1 2 ", Pieces{"tap", "1", "2"}},
        {" tap", Pieces{"", "tap"}},
        {" ", Pieces{""}},
    };
    for (const auto& c : cases) {
        // A doubled blank gives an empty piece between words, a leading blank a leading empty
        // piece, a single blank one empty piece, while a trailing blank adds nothing and empty
        // text gives no pieces.
        EXPECT_EQ(Console::split(c.text), c.pieces) << "'" << c.text << "'";
    }
}

TEST(ConsoleHelpers, IsNumberAcceptsOnlyOneWholeFiniteNumber) {
    const struct {
        const char* text;
        bool number;
    } cases[] = {
        {"1", true},    {"-2.5", true},  {"+3", true},   {"1e3", true},    {".5", true},
        {"", false},    {" 1", false},   {"1 ", false},  {"1x", false},    {"x", false},
        {"inf", false}, {"-inf", false}, {"nan", false}, {"1e999", false}, {"1,5", false},
    };
    for (const auto& c : cases) {
        // Surrounding blanks, trailing letters, commas, infinities, NaN and a value that overflows
        // a double are all refused.
        EXPECT_EQ(Console::isNumber(c.text), c.number) << "'" << c.text << "'";
    }
}

TEST(ConsoleHelpers, ReadLineStopsAtNewlineLimitOrClosedPeer) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    sendAll(fds[1], "ab\ncdefg");
    close(fds[1]);

    char buffer[8] = {};
    bool more = true;
    // The newline is stored in the buffer but not counted, and more is false because the line
    // ended.
    EXPECT_EQ(Console::readLine(fds[0], buffer, 8, &more), 2);
    EXPECT_FALSE(more);
    EXPECT_EQ(std::string(buffer, 3), "ab\n");

    // With a limit of 4 and no newline among the first four bytes, the buffer fills and more stays
    // true.
    EXPECT_EQ(Console::readLine(fds[0], buffer, 4, &more), 4);
    EXPECT_TRUE(more);
    EXPECT_EQ(std::string(buffer, 4), "cdef");

    EXPECT_EQ(Console::readLine(fds[0], buffer, 4, &more), 0);
    // With the peer closed, the next call returns 0 and reports no more.
    EXPECT_FALSE(more);
    close(fds[0]);

    // A descriptor that is not open gives -1.
    EXPECT_EQ(Console::readLine(-1, buffer, 4, &more), -1);
}

TEST(ConsoleHelpers, SendFormattedCutsAt16385Characters) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // Of the 20000 characters formatted, only the first 16385 reach the peer.
    Console::sendFormatted(fds[0], "%s", std::string(20000, 'y').c_str());
    EXPECT_EQ(drain(fds[1]), std::string(16385, 'y'));
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
}  // namespace engine

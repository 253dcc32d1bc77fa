#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

// The layers of the tree, read from its sources: only host/ (and host's own tests) talks to SDL,
// EGL, OpenAL and libsndfile, and neither the engine nor host/ knows the game.

namespace {

namespace fs = std::filesystem;

/// The headers of the libraries that host/ stands in front of.
bool isHostOnlyHeader(const std::string& header) {
    const std::string name = fs::path(header).filename().string();
    return name.rfind("SDL", 0) == 0 || header.rfind("SDL2/", 0) == 0 ||
           header.rfind("EGL/", 0) == 0 || header.rfind("AL/", 0) == 0 || name == "al.h" ||
           name == "alc.h" || name == "alext.h" || name == "efx.h" || name == "sndfile.h" ||
           name == "sndfile.hh";
}

bool isGameHeader(const std::string& header) {
    return header.rfind("game/", 0) == 0;
}

/// The header named by an include line, or empty for any other line.
std::string includedHeader(const std::string& line) {
    static const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::smatch match;
    return std::regex_search(line, match, include) ? match[1].str() : std::string();
}

bool isSource(const fs::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".h" || extension == ".hpp" || extension == ".hh" || extension == ".c" ||
           extension == ".cc" || extension == ".cpp" || extension == ".mm";
}

/// Every include of the tree that breaks a layer, as "file:line: header".
std::vector<std::string> layerBreaches(const fs::path& root) {
    std::vector<std::string> breaches;
    for (const fs::directory_entry& top : fs::directory_iterator(root)) {
        const std::string topName = top.path().filename().string();
        // Build output and hidden folders are not sources; the tools are programs of their own
        // (the asset generator writes sound files with the library directly).
        if (!top.is_directory() || topName == "build" || topName == "tools" || topName[0] == '.') {
            continue;
        }
        const bool inHost = topName == "host";
        const bool inEngine = topName == "engine";
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top.path())) {
            if (!entry.is_regular_file() || !isSource(entry.path())) {
                continue;
            }
            const std::string relative = fs::relative(entry.path(), root).generic_string();
            // host/'s tests build the input of host/'s SDL code.
            const bool hostSide = inHost || relative.rfind("tests/host/", 0) == 0;
            std::ifstream file(entry.path());
            std::string line;
            for (int number = 1; std::getline(file, line); ++number) {
                const std::string header = includedHeader(line);
                if (header.empty()) {
                    continue;
                }
                if ((!hostSide && isHostOnlyHeader(header)) ||
                    ((inHost || inEngine) && isGameHeader(header))) {
                    breaches.push_back(relative + ":" + std::to_string(number) + ": " + header);
                }
            }
        }
    }
    return breaches;
}

TEST(Layers, IncludeLinesAreToldByTheHeaderTheyName) {
    const struct {
        const char* line;
        const char* header;
        bool hostOnly;
        bool game;
    } cases[] = {
        {"#include <SDL.h>", "SDL.h", true, false},
        {"#include <SDL_events.h>", "SDL_events.h", true, false},
        {"#include <SDL2/SDL.h>", "SDL2/SDL.h", true, false},
        {"  #  include <EGL/egl.h>", "EGL/egl.h", true, false},
        {"#include <AL/al.h>", "AL/al.h", true, false},
        {"#include <AL/alc.h>", "AL/alc.h", true, false},
        {"#include <al.h>", "al.h", true, false},
        {"#include <sndfile.h>", "sndfile.h", true, false},
        {"#include \"game/AppDelegate.h\"", "game/AppDelegate.h", false, true},
        {"#include <GLES2/gl2.h>", "GLES2/gl2.h", false, false},
        {"#include \"engine/core/Director.h\"", "engine/core/Director.h", false, false},
        {"#include \"host/Window.h\"", "host/Window.h", false, false},
        {"// #include <SDL.h> is host's", "", false, false},
        {"int include = 0;", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string header = includedHeader(c.line);
        EXPECT_EQ(header, c.header);
        EXPECT_EQ(isHostOnlyHeader(header), c.hostOnly);
        EXPECT_EQ(isGameHeader(header), c.game);
    }
}

TEST(Layers, OnlyHostIncludesPlatformHeadersAndNeitherEngineNorHostIncludesTheGame) {
    const fs::path root(ENGINE_SOURCE_DIR);
    ASSERT_TRUE(fs::is_directory(root / "engine"));
    ASSERT_TRUE(fs::is_directory(root / "host"));
    const std::vector<std::string> breaches = layerBreaches(root);
    for (const std::string& breach : breaches) {
        ADD_FAILURE() << breach;
    }
    EXPECT_TRUE(breaches.empty());
}

}  // namespace

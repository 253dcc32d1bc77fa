#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

// The layers of the tree, read from its sources: each rule names the files it covers, the
// headers they may not include and why. Only host/ talks to SDL, EGL, OpenAL and libsndfile, each
// library from the one folder of host/ that stands in front of it; host/ knows neither the engine
// nor the game, and the engine does not know the game.

namespace {

namespace fs = std::filesystem;

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

std::string fileName(const std::string& header) {
    return fs::path(header).filename().string();
}

/// The window system's and the headless display's libraries.
bool isSdlOrEglHeader(const std::string& header) {
    return startsWith(fileName(header), "SDL") || startsWith(header, "SDL2/") ||
           startsWith(header, "EGL/");
}

/// The sound output's and the sound files' libraries.
bool isSoundLibraryHeader(const std::string& header) {
    const std::string name = fileName(header);
    return startsWith(header, "AL/") || name == "al.h" || name == "alc.h" || name == "alext.h" ||
           name == "efx.h" || name == "sndfile.h" || name == "sndfile.hh";
}

/// Anything that draws or opens a display: GL itself as well as SDL and EGL.
bool isDisplayHeader(const std::string& header) {
    return isSdlOrEglHeader(header) || startsWith(header, "GLES2/") ||
           startsWith(header, "GLES3/") || startsWith(header, "GL/");
}

bool isGameHeader(const std::string& header) {
    return startsWith(header, "game/");
}

bool isEngineOrGameHeader(const std::string& header) {
    return startsWith(header, "engine/") || isGameHeader(header);
}

/// One layer rule: the files under any of `within` but none of `except` (paths from the root)
/// include no header that `forbids` names.
struct LayerRule {
    const char* reason;
    std::vector<const char*> within;
    std::vector<const char*> except;
    bool (*forbids)(const std::string& header);
};

const std::vector<LayerRule>& layerRules() {
    static const std::vector<LayerRule> rules = {
        {"SDL and EGL stay in the display and input back ends (and host's tests feeding them)",
         {""},
         {"host/gl/", "host/input/", "tests/host/"},
         isSdlOrEglHeader},
        {"OpenAL and libsndfile belong to the sound back end",
         {""},
         {"host/audio/"},
         isSoundLibraryHeader},
        {"the platform services and storage run with no display",
         {"host/services/", "host/storage/"},
         {},
         isDisplayHeader},
        {"the host stands below the engine and the game", {"host/"}, {}, isEngineOrGameHeader},
        {"the engine does not know the game", {"engine/"}, {}, isGameHeader},
    };
    return rules;
}

bool covers(const LayerRule& rule, const std::string& path) {
    auto under = [&path](const char* prefix) { return startsWith(path, prefix); };
    return std::any_of(rule.within.begin(), rule.within.end(), under) &&
           std::none_of(rule.except.begin(), rule.except.end(), under);
}

/// The reasons of the rules that the file at path (from the root) breaks by including header.
std::vector<std::string> rulesBroken(const std::string& path, const std::string& header) {
    std::vector<std::string> reasons;
    for (const LayerRule& rule : layerRules()) {
        if (covers(rule, path) && rule.forbids(header)) {
            reasons.push_back(rule.reason);
        }
    }
    return reasons;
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

/// Every include of the tree that breaks a layer, as "file:line: header (reason)".
std::vector<std::string> layerBreaches(const fs::path& root) {
    std::vector<std::string> breaches;
    for (const fs::directory_entry& top : fs::directory_iterator(root)) {
        const std::string topName = top.path().filename().string();
        // Build output and hidden folders are not sources; the tools are programs of their own
        // (the asset generator writes sound files with the library directly).
        if (!top.is_directory() || topName == "build" || topName == "tools" || topName[0] == '.') {
            continue;
        }
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top.path())) {
            if (!entry.is_regular_file() || !isSource(entry.path())) {
                continue;
            }
            const std::string relative = fs::relative(entry.path(), root).generic_string();
            std::ifstream file(entry.path());
            std::string line;
            for (int number = 1; std::getline(file, line); ++number) {
                const std::string header = includedHeader(line);
                if (header.empty()) {
                    continue;
                }
                for (const std::string& reason : rulesBroken(relative, header)) {
                    breaches.push_back(relative + ":" + std::to_string(number) + ": " + header +
                                       " (" + reason + ")");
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
        bool sdlOrEgl;
        bool soundLibrary;
        bool display;
        bool engineOrGame;
    } cases[] = {
        {"#include <SDL.h>", "SDL.h", true, false, true, false},
        {"#include <SDL_events.h>", "SDL_events.h", true, false, true, false},
        {"#include <SDL2/SDL.h>", "SDL2/SDL.h", true, false, true, false},
        {"  #  include <EGL/egl.h>", "EGL/egl.h", true, false, true, false},
        {"#include <AL/al.h>", "AL/al.h", false, true, false, false},
        {"#include <AL/alc.h>", "AL/alc.h", false, true, false, false},
        {"#include <al.h>", "al.h", false, true, false, false},
        {"#include <sndfile.h>", "sndfile.h", false, true, false, false},
        {"#include <GLES2/gl2.h>", "GLES2/gl2.h", false, false, true, false},
        {"#include <GL/gl.h>", "GL/gl.h", false, false, true, false},
        {"#include \"game/AppDelegate.h\"", "game/AppDelegate.h", false, false, false, true},
        {"#include \"engine/core/Director.h\"", "engine/core/Director.h", false, false, false,
         true},
        {"#include \"host/gl/Window.h\"", "host/gl/Window.h", false, false, false, false},
        {"#include <png.h>", "png.h", false, false, false, false},
        {"// #include <SDL.h> is host's", "", false, false, false, false},
        {"int include = 0;", "", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string header = includedHeader(c.line);
        EXPECT_EQ(header, c.header);
        EXPECT_EQ(isSdlOrEglHeader(header), c.sdlOrEgl);
        EXPECT_EQ(isSoundLibraryHeader(header), c.soundLibrary);
        EXPECT_EQ(isDisplayHeader(header), c.display);
        EXPECT_EQ(isEngineOrGameHeader(header), c.engineOrGame);
    }
}

// Each rule against a file it must stop and one it must let through, so that a rule that
// covers nothing or forbids nothing cannot pass the tree's scan unnoticed.
TEST(Layers, EachRuleStopsItsBreachAndLetsItsOwnersThrough) {
    const struct {
        const char* path;
        const char* header;
        bool broken;
    } cases[] = {
        {"host/gl/WindowSdl.cpp", "SDL.h", false},
        {"host/gl/GLContextEgl.cpp", "EGL/egl.h", false},
        {"host/input/InputSdl.cpp", "SDL.h", false},
        {"tests/host/input/InputTest.cpp", "SDL.h", false},
        {"host/app/Application.cpp", "SDL.h", true},
        {"host/text/TextContext.cpp", "EGL/egl.h", true},
        {"engine/platform/ios/CCEAGLView.cpp", "SDL.h", true},
        {"tests/support/GLTestContext.cpp", "EGL/egl.h", true},
        {"host/audio/OpenAL.cpp", "AL/al.h", false},
        {"host/audio/AudioFile.cpp", "sndfile.h", false},
        {"host/gl/Window.cpp", "AL/alc.h", true},
        {"engine/audio/ios/CDSoundEngine.cpp", "AL/al.h", true},
        {"tests/assets/SoundTest.cpp", "sndfile.h", true},
        {"host/app/Application.cpp", "GLES2/gl2.h", false},
        {"host/services/ActivityViewController.cpp", "host/gl/ViewController.h", false},
        {"host/services/Score.cpp", "GLES2/gl2.h", true},
        {"host/storage/PropertyList.cpp", "SDL.h", true},
        {"host/storage/Bundle.cpp", "EGL/egl.h", true},
        {"host/app/RunLoop.cpp", "engine/core/Director.h", true},
        {"host/gl/Image.cpp", "game/AppDelegate.h", true},
        {"engine/core/Director.cpp", "host/app/RunLoop.h", false},
        {"engine/core/Director.cpp", "game/AppDelegate.h", true},
        {"game/PlatformServices.cpp", "host/services/Score.h", false},
        {"game/AppDelegate.cpp", "engine/core/Director.h", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " includes " + c.header);
        EXPECT_EQ(!rulesBroken(c.path, c.header).empty(), c.broken);
    }
}

TEST(Layers, EveryIncludeOfTheTreeKeepsItsLayer) {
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

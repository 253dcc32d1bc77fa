#include "game/AppDelegate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/platform/ios/GLView.h"
#include "engine/platform/ios/GLViewImpl.h"
#include "game/PlatformServices.h"
#include "game/SceneSwitch.h"
#include "game/ScreenLayout.h"
#include "game/SoundManager.h"
#include "host/app/Clock.h"

namespace {

/// The heights of the medium and high resolution folders' frames, and the design height the
/// content scale divides by.
constexpr float kMediumHeight = 1024.0f;
constexpr float kHighHeight = 2048.0f;
constexpr float kDesignHeight = 1024.0f;

}  // namespace

void setupImagesPath(const std::string& directory) {
    engine::Director* director = engine::Director::getInstance();
    const float height = director->getOpenGLView()->getFrameSize().height;
    std::string folder;
    float scale = 1.0f;
    if (height > kMediumHeight) {
        folder = directory + "hdpi";
        scale = kHighHeight / kDesignHeight;
    } else {
        // Frames of 480 pixels and below take the medium folder too: there is no low one.
        folder = directory + "mdpi";
        scale = kMediumHeight / kDesignHeight;
    }
    director->setContentScaleFactor(scale);
    folder += "/";
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::vector<std::string>& paths = files->getSearchPaths();
    // The list keeps relative folders under the bundle's top folder.
    const std::string stored = files->getDefaultResourceRootPath() + folder;
    if (std::find(paths.begin(), paths.end(), folder) == paths.end() &&
        std::find(paths.begin(), paths.end(), stored) == paths.end()) {
        files->addSearchPath(folder, true);
    }
}

void AppDelegate::initGLContextAttrs() {
    engine::GLContextAttributes attributes = {8, 8, 8, 8, 24, 8};
    engine::GLView::setContextAttributes(attributes);
}

bool AppDelegate::applicationDidFinishLaunching() {
    // Only the candies' spin direction draws from the C library's generator.
    host::TimeOfDay now;
    host::Clock::getTimeOfDay(&now);
    std::srand(static_cast<unsigned>(now.seconds));

    engine::Director* director = engine::Director::getInstance();
    if (director->getOpenGLView() == nullptr) {
        director->setGLView(
            engine::GLViewImpl::create("Glombi Brakkus", engine::Rect(0, 0, 480, 720), 1.0f));
    }
    director->getOpenGLView()->setDesignResolutionSize(640, 960,
                                                       engine::ResolutionPolicy::FIXED_WIDTH);
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);

    engine::FileUtils::getInstance()->assignSearchPaths(
        {"Animations", "Fonts", "Sounds", "Particle", "Images", "Defaults"});
    // Each puts its folder in front: the tutorials' folder is searched first, then the images'.
    setupImagesPath("Images/");
    setupImagesPath("Tutorials/");

    setupEnvironment();
    // A game with a file missing or damaged stops here, naming it, instead of running on a screen
    // that cannot be built or cannot lead on.
    takeResourceFault();
    if (!preloadScreenFiles() || !goToMainMenu()) {
        const std::string fault = takeResourceFault();
        std::fprintf(stderr, "glombi-brakkus: cannot start: %s\n",
                     fault.empty() ? "the main menu cannot be built" : fault.c_str());
        return false;
    }
    return true;
}

void AppDelegate::setupEnvironment() {
    engine::UserDefault* defaults = engine::UserDefault::getInstance();
    if (!defaults->getBoolForKey("configAvailable", false)) {
        // One key at a time, each flushed, the marker last: a run cut short writes them again.
        defaults->setBoolForKey("effectON", true);
        defaults->flush();
        defaults->setDoubleForKey("effectsVolume", 1.0);
        defaults->flush();
        defaults->setBoolForKey("musicON", true);
        defaults->flush();
        defaults->setDoubleForKey("musicVolume", 1.0);
        defaults->flush();
        defaults->setIntegerForKey("score", 0);
        defaults->flush();
        defaults->setIntegerForKey("best_score", 0);
        defaults->flush();
        defaults->setBoolForKey("configAvailable", true);
        defaults->flush();
    }
    loadAdConfig();
    initAnalytics();
    initInterstitialAds();
    initGameCenter();
}

void AppDelegate::applicationDidEnterBackground() {
    engine::Director::getInstance()->stopAnimation();
    SoundManager* sound = SoundManager::getInstance();
    sound->pauseMusic();
    sound->setMusicVolume(0.0f);
    sound->setEffectsVolume(0.0f);
}

void AppDelegate::applicationWillEnterForeground() {
    engine::Director::getInstance()->startAnimation();
    SoundManager* sound = SoundManager::getInstance();
    sound->resumeMusic();
    sound->setMusicVolume(0.4f);
    sound->setEffectsVolume(0.6f);
}

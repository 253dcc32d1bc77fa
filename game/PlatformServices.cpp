/*
 * Connects the game to the platform's services: ads, analytics, leaderboards, score sharing and
 * the store link. Start-up calls to loadAdConfig and initGameCenter fill file-scope state (the ad
 * unit id, the interstitial, and the leaderboard and achievement id maps), and later calls read
 * that state. showLeaderboard and reportScore look up their index in the leaderboard map.
 * storeLink re-reads the ids plist on every call, and both rateApp and shareScore use it. Anything
 * that needs a signed-in player only tries to authenticate when there is none, then returns.
 * Screens are presented through the root view controller of the application delegate, reached by
 * dynamic_cast.
 */
#include "game/PlatformServices.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <map>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Value.h"
#include "engine/io/FileUtils.h"
#include "game/AppController.h"
#include "game/CBListener.h"
#include "game/FAListener.h"
#include "game/GameConfig.h"
#include "game/RootViewController.h"
#include "host/app/Application.h"
#include "host/app/Device.h"
#include "host/gl/Image.h"
#include "host/services/ActivityViewController.h"
#include "host/services/AdInterstitial.h"
#include "host/services/AdPlugin.h"
#include "host/services/AnalyticsPlugin.h"
#include "host/services/LeaderboardViewController.h"
#include "host/services/LocalPlayer.h"
#include "host/services/PopoverController.h"
#include "host/services/Score.h"
#include "host/services/URLOpener.h"
#include "host/storage/JsonSettings.h"

namespace {

constexpr const char* kAdConfigFile = "sdkbox_config.json";
constexpr const char* kIdsFile = "ios_ids.plist";
/// The leaderboard view's time scope: all time.
constexpr int kTimeScopeAllTime = 2;

// The module's state, kept for the whole run once start-up has read it.
std::string adUnit;
host::ViewController* adViewController = nullptr;
std::unique_ptr<host::AdInterstitial> interstitial;
// The key is the position in the plist list, so index 0 is the first entry of "Leaderboards".
std::map<int, std::string> leaderboards;
std::map<int, std::string> achievements;
// A popover lives as long as it shows; the next share replaces it.
std::unique_ptr<host::PopoverController> sharePopover;

// Null when the application's delegate is not an AppController; callers then get a null root view
// controller.
AppController* appController() {
    return dynamic_cast<AppController*>(host::Application::sharedApplication().getDelegate());
}

host::ViewController* rootViewController() {
    AppController* controller = appController();
    return controller != nullptr ? controller->viewController() : nullptr;
}

/// Entry k of the list under key as text, under key k of map; a missing or malformed list leaves
/// the map empty and is named in problems.
void readIdentifiers(const engine::ValueMap& ids, const char* key, std::map<int, std::string>* map,
                     std::string* problems) {
    // With both lists missing, problems ends up as: no "Achievements" list, no "Leaderboards"
    // list; the comma goes in only when problems already has text.
    auto found = ids.find(key);
    if (found == ids.end() || found->second.getType() != engine::Value::Type::VECTOR) {
        *problems += problems->empty() ? "" : ", ";
        *problems += std::string("no \"") + key + "\" list";
        return;
    }
    const engine::ValueVector& list = found->second.asValueVector();
    // Keys follow positions with no gaps: the list ["a", "b"] gives {0: "a", 1: "b"}.
    for (std::size_t k = 0; k < list.size(); ++k) {
        (*map)[static_cast<int>(k)] = list[k].asString();
    }
}

/// The store's application id is all digits; anything else could steer the link elsewhere.
bool isUsableAppId(const std::string& id) {
    // "123456789" passes, while "12a", an empty string and any string of 21 or more digits fail.
    if (id.empty() || id.size() > 20) {
        return false;
    }
    for (char c : id) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

const std::string& adUnitId() {
    return adUnit;
}

// Everything is cleared first, so an absent file, empty text, a parse error (logged with
// rapidjson's message) or a missing id leaves no ad unit or interstitial from an earlier call.
void loadAdConfig() {
    adViewController = nullptr;
    adUnit.clear();
    interstitial.reset();

    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string path = files->resolveFullPath(kAdConfigFile);
    const std::string text = path.empty() ? std::string() : files->getStringFromFile(path);
    if (text.empty()) {
        return;
    }
    rapidjson::Document document;
    host::parseJsonSettings(text.data(), text.size(), &document);
    if (document.HasParseError()) {
        engine::logMessage("read json file %s failed because of %s", path.c_str(),
                           rapidjson::GetParseError_En(document.GetParseError()));
        return;
    }
    // The id string comes from the object nested under "ios"; when it is not found, adUnit stays
    // empty and the next check returns.
    const rapidjson::Value* adMob =
        host::jsonObjectMember(host::jsonObjectMember(&document, "ios"), "AdMob");
    if (const rapidjson::Value* id = host::jsonStringMember(adMob, "id")) {
        adUnit.assign(id->GetString(), id->GetStringLength());
    }
    if (adUnit.empty()) {
        return;
    }
    adViewController = rootViewController();
    // The interstitial is built from the ad unit and the app controller, which may be null.
    if (!interstitial) {
        interstitial = std::make_unique<host::AdInterstitial>(adUnit, appController());
    }
}

// When the plugin's init returns false, nothing else is set up: no listener and no session.
void initAnalytics() {
    if (!host::AnalyticsPlugin::init()) {
        return;
    }
    host::AnalyticsPlugin::getAgentVersion();
    host::AnalyticsPlugin::setShowErrorInLogEnabled(false);
    host::AnalyticsPlugin::setListener(std::make_unique<FAListener>());
    host::AnalyticsPlugin::startSession();
}

void initInterstitialAds() {
    host::AdPlugin::init();
    host::AdPlugin::setListener(std::make_unique<CBListener>());
}

// Both maps are cleared so that, without the file, they stay empty and every showLeaderboard or
// reportScore index returns early; authentication is tried whether or not the file was read.
void initGameCenter() {
    achievements.clear();
    leaderboards.clear();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string path = files->resolveFullPath(kIdsFile);
    if (path.empty()) {
        engine::logMessage("%s not found: no leaderboards or achievements", kIdsFile);
    } else {
        const engine::ValueMap ids = files->getValueMapFromFile(path);
        std::string problems;
        readIdentifiers(ids, "Achievements", &achievements, &problems);
        readIdentifiers(ids, "Leaderboards", &leaderboards, &problems);
        if (!problems.empty()) {
            engine::logMessage("%s has %s", kIdsFile, problems.c_str());
        }
    }
    authenticateLocalPlayer();
}

// Returns true only when the player is already signed in. Otherwise it installs the handler and
// returns false, and later calls see any change through isAuthenticated.
bool authenticateLocalPlayer() {
    host::LocalPlayer& player = host::LocalPlayer::localPlayer();
    if (player.isAuthenticated()) {
        return true;
    }
    // A sign-in view the service offers is never shown, and errors change nothing: the player
    // is authenticated only when the platform can do it unseen.
    player.setAuthenticateHandler([](std::shared_ptr<host::ViewController>, const std::string*) {});
    return false;
}

void showLeaderboard(unsigned int index) {
    // The index is checked before authentication, so an unknown index does nothing; with two
    // leaderboards, index 2 returns here.
    if (index >= leaderboards.size()) {
        return;
    }
    // When the player is not signed in, the request is dropped after the sign-in attempt; the user
    // has to ask again.
    if (!host::LocalPlayer::localPlayer().isAuthenticated()) {
        authenticateLocalPlayer();
        return;
    }
    host::ViewController* root = rootViewController();
    if (root == nullptr) {
        engine::logMessage("showLeaderboard: no root view controller to present it");
        return;
    }
    // The board shows the chosen leaderboard's category over all time, and the app controller,
    // which may be null, is its delegate.
    auto board = std::make_shared<host::LeaderboardViewController>();
    board->setCategory(leaderboards[static_cast<int>(index)]);
    board->setTimeScope(kTimeScopeAllTime);
    board->setLeaderboardDelegate(appController());
    root->presentViewController(board, true, [] {});
}

void reportScore(std::int64_t score, unsigned int index) {
    if (index >= leaderboards.size()) {
        return;
    }
    if (!host::LocalPlayer::localPlayer().isAuthenticated()) {
        authenticateLocalPlayer();
        return;
    }
    // The score is reported with context 0, and the completion handler ignores its result.
    host::Score report(leaderboards[static_cast<int>(index)]);
    report.setValue(score);
    report.setContext(0);
    report.reportScoreWithCompletionHandler([](const std::string*) {});
}

std::string storeLink() {
    const engine::ValueMap ids = engine::FileUtils::getInstance()->getValueMapFromFile(kIdsFile);
    auto found = ids.find("appID");
    const engine::Value::Type type =
        found != ids.end() ? found->second.getType() : engine::Value::Type::NONE;
    const std::string appId =
        type == engine::Value::Type::STRING || type == engine::Value::Type::INTEGER
            ? found->second.asString()
            : std::string();
    if (!isUsableAppId(appId)) {
        engine::logMessage("%s has no usable \"appID\": no store link", kIdsFile);
        return std::string();
    }
    return std::string("itms://") + kStoreHost + "/us/app/apple-store/id" + appId + "?mt=8";
}

// When no link can be built, storeLink has already logged why, and nothing is opened.
void rateApp() {
    const std::string link = storeLink();
    if (!link.empty()) {
        host::openURL(link.c_str());
    }
}

void shareScore(int score, const std::string& imagePath) {
    host::ViewController* root = rootViewController();
    if (root == nullptr) {
        engine::logMessage("shareScore: no root view controller to present the share sheet");
        return;
    }
    std::vector<host::ActivityItem> items;
    items.push_back(host::ActivityItem{"OMG! I scored " + std::to_string(score) +
                                           " points in #GlombiBrakkus! Can you beat me? \n " +
                                           storeLink(),
                                       nullptr});
    if (!imagePath.empty()) {
        std::shared_ptr<host::Image> image = host::Image::imageNamed(imagePath);
        if (image) {
            items.push_back(host::ActivityItem{std::string(), image});
        } else {
            engine::logMessage("shareScore: %s cannot be loaded; sharing the text alone",
                               imagePath.c_str());
        }
    }
    auto sheet = std::make_shared<host::ActivityViewController>(std::move(items));
    sheet->setModalTransitionStyle(0);
    // On iPad the sheet shows as a popover anchored to a zero-size rect at the horizontal centre,
    // a quarter of the way down the root view; bounds of 768x1024 give the point (384, 256).
    if (host::Device::currentDevice().getUserInterfaceIdiom() == host::UserInterfaceIdiom::Pad) {
        const host::Rect bounds = root->getViewBounds();
        sharePopover = std::make_unique<host::PopoverController>(sheet);
        sharePopover->presentPopoverFromRect(
            host::makeRect(bounds.size.width * 0.5, bounds.size.height * 0.25, 0, 0),
            root->getView(), host::PopoverController::kArrowDirectionAny, true);
    } else {
        root->presentViewController(sheet, true, nullptr);
    }
}

/*
 * Finds the kit's settings file in the main bundle, reads it whole and reduces it to presence
 * flags. load tries the bundle's top folder and then each direct subfolder in sorted name order,
 * and rejects a missing, unsizable or oversized file before parse sees any bytes. parse turns
 * anything that is not a JSON object into an all-false config with one log line.
 */
#include "host/services/KitConfig.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "host/app/PlatformLog.h"
#include "host/storage/Bundle.h"
#include "host/storage/JsonSettings.h"

namespace host {

namespace {

constexpr const char* kFileName = "sdkbox_config.json";
/// A settings file is a few hundred bytes; anything far larger is not one.
constexpr std::uintmax_t kMaxFileSize = 1 << 20;

// An empty string counts the same as a missing one.
bool hasString(const rapidjson::Value* object, const char* name) {
    const rapidjson::Value* text = jsonStringMember(object, name);
    return text != nullptr && text->GetStringLength() > 0;
}

std::string findInBundle() {
    const Bundle bundle = Bundle::mainBundle();
    std::string path = bundle.pathForResource(kFileName, "");
    if (!path.empty()) {
        return path;
    }
    // Errors from listing the root or testing an entry go into error instead of throwing, so a
    // listing that fails yields no folders and the result is an empty path.
    std::error_code error;
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::directory_iterator(bundle.getRoot(), error)) {
        if (entry.is_directory(error)) {
            folders.push_back(entry.path().filename().string());
        }
    }
    // Sorting makes the search order independent of the filesystem's listing order; with folders
    // "b" and "a", "a" is tried first. Only one level below the root is searched.
    std::sort(folders.begin(), folders.end());
    for (const std::string& folder : folders) {
        path = bundle.pathForResource(kFileName, folder);
        if (!path.empty()) {
            return path;
        }
    }
    return std::string();
}

}  // namespace

KitConfig KitConfig::parse(const char* bytes, std::size_t length) {
    KitConfig config;
    rapidjson::Document document;
    parseJsonSettings(bytes, length, &document);
    if (document.HasParseError() || !document.IsObject()) {
        platformLog("[kit] %s is not a settings object: %s", kFileName,
                    document.HasParseError() ? rapidjson::GetParseError_En(document.GetParseError())
                                             : "the root is not an object");
        return config;
    }
    // From this point the file counts as readable, even if every setting turns out to be missing.
    config.readable = true;
    const rapidjson::Value* ios = jsonObjectMember(&document, "ios");
    const rapidjson::Value* analytics = jsonObjectMember(ios, "FlurryAnalytics");
    const rapidjson::Value* ads = jsonObjectMember(ios, "Chartboost");
    config.analyticsKey = hasString(analytics, "APIKey");
    config.adId = hasString(ads, "id");
    config.adSignature = hasString(ads, "signature");
    config.adAds = jsonObjectMember(ads, "ads") != nullptr;
    return config;
}

KitConfig KitConfig::load() {
    const std::string path = findInBundle();
    std::error_code error;
    const std::uintmax_t size = path.empty() ? 0 : std::filesystem::file_size(path, error);
    if (path.empty() || error || size > kMaxFileSize) {
        platformLog("[kit] no readable %s in the bundle", kFileName);
        return KitConfig();
    }
    std::ifstream file(path, std::ios::binary);
    const std::string contents((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    return parse(contents.data(), contents.size());
}

}  // namespace host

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

namespace host {

namespace {

constexpr const char* kFileName = "sdkbox_config.json";
/// A settings file is a few hundred bytes; anything far larger is not one.
constexpr std::uintmax_t kMaxFileSize = 1 << 20;

const rapidjson::Value* objectMember(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject()) {
        return nullptr;
    }
    auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsObject()) {
        return nullptr;
    }
    return &member->value;
}

bool hasString(const rapidjson::Value* object, const char* name) {
    if (object == nullptr) {
        return false;
    }
    auto member = object->FindMember(name);
    return member != object->MemberEnd() && member->value.IsString() &&
           member->value.GetStringLength() > 0;
}

std::string findInBundle() {
    const Bundle bundle = Bundle::mainBundle();
    std::string path = bundle.pathForResource(kFileName, "");
    if (!path.empty()) {
        return path;
    }
    std::error_code error;
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::directory_iterator(bundle.getRoot(), error)) {
        if (entry.is_directory(error)) {
            folders.push_back(entry.path().filename().string());
        }
    }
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
    // Iterative parsing keeps deep nesting off the stack; the encoding is checked as read.
    document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(bytes,
                                                                                           length);
    if (document.HasParseError() || !document.IsObject()) {
        platformLog("[kit] %s is not a settings object: %s", kFileName,
                    document.HasParseError() ? rapidjson::GetParseError_En(document.GetParseError())
                                             : "the root is not an object");
        return config;
    }
    config.readable = true;
    const rapidjson::Value* ios = objectMember(document, "ios");
    const rapidjson::Value* analytics = ios ? objectMember(*ios, "FlurryAnalytics") : nullptr;
    const rapidjson::Value* ads = ios ? objectMember(*ios, "Chartboost") : nullptr;
    config.analyticsKey = hasString(analytics, "APIKey");
    config.adId = hasString(ads, "id");
    config.adSignature = hasString(ads, "signature");
    config.adAds = ads != nullptr && objectMember(*ads, "ads") != nullptr;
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

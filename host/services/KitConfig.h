#pragma once

#include <cstddef>
#include <string>

namespace host {

/// What the service kit finds in its settings file "sdkbox_config.json": only whether each of
/// its settings is there, never a value. The kit's sections sit in the root object's "ios"
/// object: "FlurryAnalytics" with the text "APIKey", and "Chartboost" with the texts "id" and
/// "signature" and the object "ads".
struct KitConfig {
    /// The file was found and holds a JSON object.
    bool readable = false;
    bool analyticsKey = false;
    bool adId = false;
    bool adSignature = false;
    bool adAds = false;

    /// The settings in the bytes of such a file; nothing present (with one log line that says
    /// why, never what) for bytes that are not a JSON object.
    static KitConfig parse(const char* bytes, std::size_t length);
    /// The settings in the first "sdkbox_config.json" of the main bundle: its top folder, then
    /// its folders in name order.
    static KitConfig load();
};

}  // namespace host

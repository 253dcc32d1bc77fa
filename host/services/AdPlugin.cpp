/*
 * Keeps the advertising plug-in's process-wide state in one static and records calls in the
 * service journal. Each init reloads the kit's settings and fails only when setInitFails has been
 * set; a missing id or signature is only logged.
 */
#include "host/services/AdPlugin.h"

#include <utility>

#include "host/app/PlatformLog.h"
#include "host/services/KitConfig.h"
#include "host/services/ServiceJournal.h"

namespace host {

namespace {

struct State {
    std::unique_ptr<AdPluginListener> listener;
    bool initFails = false;
};

// This is a function-local static built on first use, so every static method shares the same
// State.
State& state() {
    static State s;
    return s;
}

std::string presence(const char* key, bool present) {
    return std::string(key) + (present ? " present" : " missing");
}

}  // namespace

bool AdPlugin::init() {
    const KitConfig config = KitConfig::load();
    ServiceJournal::shared().record(
        "ads.init", {presence("id", config.adId), presence("signature", config.adSignature),
                     presence("ads", config.adAds)});
    // The settings are recorded before this check, so an init that fails still leaves its
    // "ads.init" entry.
    if (state().initFails) {
        platformLog("[kit] the advertising plug-in cannot start");
        return false;
    }
    if (!config.adId || !config.adSignature) {
        platformLog("[kit] ads: the kit's settings lack the id or the signature");
    }
    return true;
}

void AdPlugin::setListener(std::unique_ptr<AdPluginListener> listener) {
    ServiceJournal::shared().record("ads.setListener", {listener ? "set" : "none"});
    state().listener = std::move(listener);
}

AdPluginListener* AdPlugin::getListener() {
    return state().listener.get();
}

void AdPlugin::setInitFails(bool fails) {
    state().initFails = fails;
}

void AdPlugin::reset() {
    // Assigning a fresh State destroys the kept listener and clears initFails.
    state() = State();
}

}  // namespace host

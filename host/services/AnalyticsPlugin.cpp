/*
 * Holds the analytics plug-in's state in one process-wide State and records calls in the service
 * journal. init loads the kit settings and marks the plug-in started unless a test forces a
 * failure. startSession then queues the session report on the main run loop, and reset bumps a
 * generation counter so that reports queued before it are dropped.
 */
#include "host/services/AnalyticsPlugin.h"

#include <utility>

#include "host/app/PlatformLog.h"
#include "host/app/RunLoop.h"
#include "host/services/KitConfig.h"
#include "host/services/ServiceJournal.h"

namespace host {

namespace {

struct State {
    std::unique_ptr<AnalyticsListener> listener;
    KitConfig config;
    // Counts resets; a queued session report runs only while this count is unchanged.
    unsigned long long generation = 0;
    bool initFails = false;
    bool started = false;
    bool showErrors = true;
};

State& state() {
    static State s;
    return s;
}

const char* presence(bool present) {
    return present ? "present" : "missing";
}

}  // namespace

bool AnalyticsPlugin::init() {
    State& s = state();
    s.config = KitConfig::load();
    ServiceJournal::shared().record("analytics.init",
                                    {std::string("APIKey ") + presence(s.config.analyticsKey)});
    if (s.initFails) {
        platformLog("[kit] the analytics plug-in cannot start");
        return false;
    }
    if (!s.config.analyticsKey) {
        platformLog("[kit] analytics: no APIKey in the kit's settings");
    }
    s.started = true;
    return true;
}

std::string AnalyticsPlugin::getAgentVersion() {
    ServiceJournal::shared().record("analytics.getAgentVersion");
    return "7.0-local";
}

void AnalyticsPlugin::setShowErrorInLogEnabled(bool enabled) {
    ServiceJournal::shared().record("analytics.setShowErrorInLogEnabled",
                                    {enabled ? "true" : "false"});
    state().showErrors = enabled;
}

bool AnalyticsPlugin::isShowErrorInLogEnabled() {
    return state().showErrors;
}

void AnalyticsPlugin::setListener(std::unique_ptr<AnalyticsListener> listener) {
    ServiceJournal::shared().record("analytics.setListener", {listener ? "set" : "none"});
    state().listener = std::move(listener);
}

AnalyticsListener* AnalyticsPlugin::getListener() {
    return state().listener.get();
}

void AnalyticsPlugin::startSession() {
    State& s = state();
    ServiceJournal::shared().record("analytics.startSession");
    // A session needs both a successful init and a present key. When showErrors is off the refusal
    // is silent, but the call is still recorded.
    if (!s.started || !s.config.analyticsKey) {
        if (s.showErrors) {
            platformLog("[kit] analytics: no session without a started plug-in and its key");
        }
        return;
    }
    const unsigned long long generation = s.generation;
    RunLoop::main().addOperation([generation] {
        State& now = state();
        // A reset in between changed the generation; for example, a report queued at 3 sees 4
        // after a reset and is dropped without a journal entry.
        if (now.generation != generation) {
            return;
        }
        ServiceJournal::shared().record("analytics.sessionStarted");
        if (now.listener) {
            now.listener->onSessionStarted({{"status", "started"}});
        }
    });
}

void AnalyticsPlugin::setInitFails(bool fails) {
    state().initFails = fails;
}

void AnalyticsPlugin::reset() {
    State& s = state();
    // The count is read before the State is replaced and restored afterwards, because a fresh
    // State would put it back to zero and let old reports match again.
    const unsigned long long generation = s.generation + 1;
    s = State();
    s.generation = generation;
}

}  // namespace host

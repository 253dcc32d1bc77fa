#pragma once

#include <map>
#include <memory>
#include <string>

namespace host {

/// Hears from the service kit's analytics plug-in.
class AnalyticsListener {
public:
    virtual ~AnalyticsListener() = default;
    virtual void onSessionStarted(const std::map<std::string, std::string>& parameters) = 0;
};

/// The service kit's usage-analytics plug-in. Nothing leaves the device: a session that starts
/// is recorded in the service journal. The plug-in takes its key from the kit's settings file
/// itself (KitConfig) and reports a missing one in the log. Main thread only.
class AnalyticsPlugin {
public:
    /// Reads the kit's settings; false when the plug-in cannot start (setInitFails).
    static bool init();
    /// The analytics agent's version text.
    static std::string getAgentVersion();
    /// Whether the client's errors show in the log (on at start).
    static void setShowErrorInLogEnabled(bool enabled);
    static bool isShowErrorInLogEnabled();
    /// The plug-in keeps the listener for the rest of the run.
    static void setListener(std::unique_ptr<AnalyticsListener> listener);
    static AnalyticsListener* getListener();
    /// Starts the session once the plug-in started and has its key: the listener hears of it on
    /// the main run loop's next turn.
    static void startSession();

    /// Makes the next init calls fail (tests).
    static void setInitFails(bool fails);
    /// Back to the state at process start, listener dropped, sessions under way forgotten.
    static void reset();
};

}  // namespace host

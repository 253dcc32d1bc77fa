#pragma once

#include <memory>
#include <string>

namespace host {

/// Hears from the service kit's advertising plug-in, each call with the ad location's name.
class AdPluginListener {
public:
    virtual ~AdPluginListener() = default;
    virtual void onAdCached(const std::string& name) = 0;
    virtual bool onShouldDisplay(const std::string& name) = 0;
    virtual void onAdDisplayed(const std::string& name) = 0;
    virtual void onAdDismissed(const std::string& name) = 0;
    virtual void onAdClosed(const std::string& name) = 0;
    virtual void onAdClicked(const std::string& name) = 0;
    virtual void onRewardedVideoCompleted(const std::string& name, int reward) = 0;
    virtual void onAdFailedToLoad(const std::string& name, int error) = 0;
    virtual void onClickRecordFailed(const std::string& name, int error) = 0;
    virtual void onClickPausedForConfirmation(const std::string& name) = 0;
    virtual void onAppStoreSheetCompleted(const std::string& name) = 0;
};

/// The service kit's advertising plug-in. Nothing leaves the device and no ad is ever shown;
/// the plug-in takes its settings from the kit's settings file itself (KitConfig) and reports
/// missing ones in the log. Main thread only.
class AdPlugin {
public:
    /// Reads the kit's settings; false when the plug-in cannot start (setInitFails).
    static bool init();
    /// The plug-in keeps the listener for the rest of the run.
    static void setListener(std::unique_ptr<AdPluginListener> listener);
    static AdPluginListener* getListener();

    /// Makes the next init calls fail (tests).
    static void setInitFails(bool fails);
    /// Back to the state at process start, listener dropped.
    static void reset();
};

}  // namespace host

/*
 * Listens to the advertising plug-in without acting on any event; the one question it is asked,
 * whether to display an ad, it always answers yes.
 */
#pragma once

#include <string>

#include "host/services/AdPlugin.h"

/// The game's listener of the service kit's advertising plug-in: it lets every ad event pass.
class CBListener : public host::AdPluginListener {
public:
    void onAdCached(const std::string&) override {}
    // Returning true lets every ad the plug-in asks about be shown; all the other callbacks ignore
    // their arguments.
    bool onShouldDisplay(const std::string&) override { return true; }
    void onAdDisplayed(const std::string&) override {}
    void onAdDismissed(const std::string&) override {}
    void onAdClosed(const std::string&) override {}
    void onAdClicked(const std::string&) override {}
    void onRewardedVideoCompleted(const std::string&, int) override {}
    void onAdFailedToLoad(const std::string&, int) override {}
    void onClickRecordFailed(const std::string&, int) override {}
    void onClickPausedForConfirmation(const std::string&) override {}
    void onAppStoreSheetCompleted(const std::string&) override {}
};

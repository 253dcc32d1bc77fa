#pragma once

#include <map>
#include <string>

#include "host/services/AnalyticsPlugin.h"

/// The game's listener of the service kit's analytics plug-in: a started session needs nothing.
class FAListener : public host::AnalyticsListener {
public:
    void onSessionStarted(const std::map<std::string, std::string>&) override {}
};

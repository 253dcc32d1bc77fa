#pragma once

#include <string>

namespace host {

class AdInterstitial;

/// Hears from a full-screen ad of the directly configured ad client.
class InterstitialDelegate {
public:
    virtual ~InterstitialDelegate() = default;
    virtual void interstitialDidReceiveAd(AdInterstitial* /*ad*/) {}
    virtual void interstitialDidDismissScreen(AdInterstitial* /*ad*/) {}
};

/// A full-screen ad of the directly configured ad client, for one ad unit. Nothing is ever
/// requested or shown here. The journal records its making without the unit id.
class AdInterstitial {
public:
    AdInterstitial(std::string adUnitID, InterstitialDelegate* delegate);

    AdInterstitial(const AdInterstitial&) = delete;
    AdInterstitial& operator=(const AdInterstitial&) = delete;

    const std::string& getAdUnitID() const { return _adUnitID; }
    InterstitialDelegate* getDelegate() const { return _delegate; }
    /// No ad ever arrives.
    bool isReady() const { return false; }

private:
    std::string _adUnitID;
    InterstitialDelegate* _delegate;
};

}  // namespace host

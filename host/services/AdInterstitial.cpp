/*
 * Stores the unit id and the delegate and records that the interstitial was made.
 */
#include "host/services/AdInterstitial.h"

#include <utility>

#include "host/services/ServiceJournal.h"

namespace host {

AdInterstitial::AdInterstitial(std::string adUnitID, InterstitialDelegate* delegate)
    : _adUnitID(std::move(adUnitID)), _delegate(delegate) {
    // Only presence is recorded, and an empty id counts as no unit id.
    ServiceJournal::shared().record("interstitial.create",
                                    {_adUnitID.empty() ? "no unit id" : "unit id set",
                                     delegate != nullptr ? "delegate" : "no delegate"});
}

}  // namespace host

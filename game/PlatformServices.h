#pragma once

#include <cstdint>
#include <string>

// The game's calls to the platform's services: the advertising and analytics clients started at
// launch, the leaderboard, the store's rating link and the share sheet. None reports a failure
// to the player: a call that cannot be made does nothing, with a log line.
//
// Configuration comes from "sdkbox_config.json" (the ad client's unit id; the service kit reads
// its own sections) and "ios_ids.plist" (the leaderboard and achievement identifiers, the
// store's application id). No value of the service kit's sections is ever printed or logged.

/// Reads the ad client's unit id ("ios" / "AdMob" / "id") and, when there is one, makes the
/// client's full-screen ad for it.
void loadAdConfig();
/// Starts the service kit's analytics plug-in and its session.
void initAnalytics();
/// Starts the service kit's advertising plug-in.
void initInterstitialAds();
/// Reads the leaderboard and achievement identifiers, then asks for the local player.
void initGameCenter();

/// True when the local player is authenticated; otherwise asks the service to authenticate them
/// (without showing a view) and answers false, and the caller goes no further.
bool authenticateLocalPlayer();
/// Presents the leaderboard of the index over the root view.
void showLeaderboard(unsigned int index);
/// Reports score to the leaderboard of the index. A report refused is neither retried nor kept.
void reportScore(std::int64_t score, unsigned int index);
/// Opens the store's page of the game.
void rateApp();
/// Offers the score (with the store link) and the picture at imagePath to the share sheet.
void shareScore(int score, const std::string& imagePath);

/// The store's page of the game, from "ios_ids.plist"'s "appID" (read afresh at every call);
/// empty, with a log line, when the file has no usable id.
std::string storeLink();
/// The ad client's unit id that loadAdConfig read; empty when none.
const std::string& adUnitId();

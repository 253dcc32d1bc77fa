/*
 * Reports a score: records the call in the service journal, refuses it for an unauthenticated
 * local player, or else passes category and value to the leaderboard file, then queues completion
 * on the main run loop.
 */
#include "host/services/Score.h"

#include <utility>

#include "host/app/RunLoop.h"
#include "host/services/LocalPlayer.h"
#include "host/services/ServiceJournal.h"
#include "host/storage/Folders.h"
#include "host/storage/LeaderboardStore.h"

namespace host {

void Score::reportScoreWithCompletionHandler(
    std::function<void(const std::string* error)> completion) {
    ServiceJournal::shared().record("reportScore", {_category, std::to_string(_value)});
    std::string error;
    if (!LocalPlayer::localPlayer().isAuthenticated()) {
        error = "the local player is not authenticated";
    } else if (!LeaderboardStore::report(leaderboardStorePath(), _category, _value)) {
        error = "the score cannot be stored";
    }
    if (completion) {
        // error is copied into the closure, so the pointer handed to completion points at the
        // closure's own copy.
        RunLoop::main().addOperation([completion = std::move(completion), error] {
            completion(error.empty() ? nullptr : &error);
        });
    }
}

}  // namespace host

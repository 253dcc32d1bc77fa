/*
 * Reports a score: records the call in the service journal, stores the value as a best score only
 * for an authenticated local player, and hands the outcome to the completion through an operation
 * added to the main run loop.
 */
#include "host/Score.h"

#include <utility>

#include "host/Folders.h"
#include "host/LeaderboardStore.h"
#include "host/LocalPlayer.h"
#include "host/RunLoop.h"
#include "host/ServiceJournal.h"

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
        RunLoop::main().addOperation([completion = std::move(completion), error] {
            // An empty error means success and becomes a null pointer; otherwise the pointer
            // refers to the error string the lambda captured.
            completion(error.empty() ? nullptr : &error);
        });
    }
}

}  // namespace host

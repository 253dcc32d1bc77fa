/*
 * On appearing, the leaderboard view loads the stored table and prints each category's best, with
 * its own category starred. Unless it is held open, it then queues finish for the next run loop
 * turn.
 */
#include "host/services/LeaderboardViewController.h"

#include <cinttypes>
#include <cstdio>
#include <memory>

#include "host/app/RunLoop.h"
#include "host/storage/Folders.h"
#include "host/storage/LeaderboardStore.h"

namespace host {

namespace {

// This switch is shared by every controller in the file and only affects views that appear after
// it is set.
bool holdOpen = false;

}  // namespace

void LeaderboardViewController::setHoldOpen(bool hold) {
    holdOpen = hold;
}

void LeaderboardViewController::viewDidAppear(bool /*animated*/) {
    const LeaderboardStore::Table table = LeaderboardStore::load(leaderboardStorePath());
    // Only scope 2 prints as all time; 0, 1 and any other value print as recent.
    std::printf("Leaderboard (%s):\n", _timeScope == 2 ? "all time" : "recent");
    if (table.empty()) {
        std::printf("  no scores yet\n");
    }
    for (const auto& [category, best] : table) {
        std::printf("%s %s  %" PRId64 "\n", category == _category ? "*" : " ", category.c_str(),
                    best);
    }
    std::fflush(stdout);
    if (holdOpen) {
        return;
    }
    std::weak_ptr<ViewController> self = weak_from_this();
    RunLoop::main().addOperation([self] {
        auto controller = self.lock();
        if (controller && controller->getPresentingViewController() != nullptr) {
            // The cast holds because the weak pointer was taken from this same controller.
            static_cast<LeaderboardViewController*>(controller.get())->finish();
        }
    });
}

void LeaderboardViewController::finish() {
    if (_delegate != nullptr) {
        _delegate->leaderboardViewControllerDidFinish(this);
    }
}

}  // namespace host

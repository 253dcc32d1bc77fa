/*
 * Turns a share into text output: viewDidAppear walks the items in order, prints each one, records
 * the same list in the service journal, and then queues the sheet's own dismissal.
 */
#include "host/services/ActivityViewController.h"

#include <cstdio>
#include <memory>

#include "host/app/RunLoop.h"
#include "host/gl/Image.h"
#include "host/services/ServiceJournal.h"

namespace host {

void ActivityViewController::viewDidAppear(bool /*animated*/) {
    std::vector<std::string> shared;
    std::printf("Share:\n");
    for (const ActivityItem& item : _items) {
        if (item.image) {
            // A picture is reported only by its size; for example, a 64 by 32 image gives "image
            // 64x32".
            const std::string size = "image " + std::to_string(item.image->getWidth()) + "x" +
                                     std::to_string(item.image->getHeight());
            std::printf("  %s\n", size.c_str());
            shared.push_back(size);
        } else {
            std::printf("  %s\n", item.text.c_str());
            shared.push_back(item.text);
        }
    }
    std::fflush(stdout);
    ServiceJournal::shared().record("share", shared);
    // The player is done with the sheet on the next turn, as one who shared at once.
    std::weak_ptr<ViewController> self = weak_from_this();
    // The weak pointer lets the sheet be destroyed before this step runs, in which case lock finds
    // nothing and the step does nothing. The presenter check skips a sheet that was already
    // dismissed.
    RunLoop::main().addOperation([self] {
        auto sheet = self.lock();
        if (sheet && sheet->getPresentingViewController() != nullptr) {
            sheet->dismissViewControllerAnimated(true, nullptr);
        }
    });
}

}  // namespace host

#include "host/input/MotionManager.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "host/app/RunLoop.h"

namespace host {

namespace {

/// The managers whose updates run, with the lock that guards them and their queue and handler.
std::mutex& activeMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<MotionManager*>& activeManagers() {
    static std::vector<MotionManager*> managers;
    return managers;
}

}  // namespace

MotionManager::MotionManager() = default;

MotionManager::~MotionManager() {
    stopAccelerometerUpdates();
}

void MotionManager::startAccelerometerUpdates(RunLoop& queue, AccelerometerHandler handler) {
    auto next = std::make_shared<const AccelerometerHandler>(std::move(handler));
    std::shared_ptr<const AccelerometerHandler> replaced;
    {
        std::lock_guard<std::mutex> lock(activeMutex());
        _queue = &queue;
        replaced = std::exchange(_handler, std::move(next));
        auto& managers = activeManagers();
        if (std::find(managers.begin(), managers.end(), this) == managers.end()) {
            managers.push_back(this);
        }
    }
    // The handler replaced goes with no lock held: what it holds may ask for updates in its
    // destructor.
}

void MotionManager::stopAccelerometerUpdates() {
    std::shared_ptr<const AccelerometerHandler> stopped;
    {
        std::lock_guard<std::mutex> lock(activeMutex());
        auto& managers = activeManagers();
        managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
        _queue = nullptr;
        stopped = std::move(_handler);
    }
    // Let go with no lock held, as above.
}

bool MotionManager::isAccelerometerActive() const {
    std::lock_guard<std::mutex> lock(activeMutex());
    return _handler != nullptr;
}

void MotionManager::inject(double x, double y, double z, double timestamp) {
    const AccelerometerData data{x, y, z, timestamp};
    std::lock_guard<std::mutex> lock(activeMutex());
    for (MotionManager* manager : activeManagers()) {
        // The queued call keeps its handler alive even if the manager stops before it runs.
        std::shared_ptr<const AccelerometerHandler> handler = manager->_handler;
        if (*handler) {
            manager->_queue->addOperation([handler, data] { (*handler)(&data); });
        }
    }
}

}  // namespace host

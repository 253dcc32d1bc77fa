/*
 * Carries accelerometer readings to the engine through one never-destroyed object. Enabling
 * registers a callback on the main run loop that feeds each reading to accelerometer. That method
 * turns x and y to match the status bar's orientation and stores the result in _acceleration. It
 * then sends the result as an EventAcceleration through the Director's event dispatcher. Because
 * _acceleration is kept between calls, getAcceleration answers the last processed reading.
 */
#include "engine/platform/ios/CCAccelerometerDispatcher.h"

#include "engine/core/Director.h"
#include "engine/events/EventAcceleration.h"
#include "engine/events/EventDispatcher.h"
#include "host/app/Application.h"
#include "host/app/Fatal.h"
#include "host/app/RunLoop.h"

namespace {

// Seconds between readings until setAccelerometerInterval changes it: 0.02 s is 50 readings per
// second.
constexpr double kDefaultUpdateInterval = 0.02;

}  // namespace

CCAccelerometerDispatcher* CCAccelerometerDispatcher::sharedAccelerometerDispather() {
    // Never destroyed: readings may still be queued for it while the process ends.
    static CCAccelerometerDispatcher* const shared = new CCAccelerometerDispatcher();
    return shared;
}

CCAccelerometerDispatcher::CCAccelerometerDispatcher() {
    // All four fields start at zero, so getAcceleration answers zeros before the first reading.
    _acceleration.x = 0.0;
    _acceleration.y = 0.0;
    _acceleration.z = 0.0;
    _acceleration.timestamp = 0.0;
    _motionManager.setAccelerometerUpdateInterval(kDefaultUpdateInterval);
}

void CCAccelerometerDispatcher::setAccelerometerEnabled(bool isEnabled) {
    if (isEnabled) {
        // The callback captures this; the shared object is never deleted, so the capture stays
        // valid.
        _motionManager.startAccelerometerUpdates(
            host::RunLoop::main(),
            [this](const host::AccelerometerData* data) { accelerometer(data); });
    } else {
        _motionManager.stopAccelerometerUpdates();
    }
}

void CCAccelerometerDispatcher::setAccelerometerInterval(float interval) {
    _motionManager.setAccelerometerUpdateInterval(interval);
}

void CCAccelerometerDispatcher::accelerometer(const host::AccelerometerData* data) {
    // A null reading becomes zeros in every field, which are still turned and dispatched.
    const double x = data ? data->x : 0.0;
    const double y = data ? data->y : 0.0;
    _acceleration.z = data ? data->z : 0.0;
    _acceleration.timestamp = data ? data->timestamp : 0.0;

    // The device's axes turned into the interface's, so that x and y follow the screen as the
    // player sees it.
    switch (host::Application::sharedApplication().getStatusBarOrientation()) {
        case host::InterfaceOrientation::Portrait:
            _acceleration.x = x;
            _acceleration.y = y;
            break;
        case host::InterfaceOrientation::PortraitUpsideDown:
            // A half turn points both axes the other way.
            _acceleration.x = -x;
            _acceleration.y = -y;
            break;
        case host::InterfaceOrientation::LandscapeRight:
            // As a worked case, a device reading of x=1, y=0 comes out as x=0, y=1 here.
            _acceleration.x = -y;
            _acceleration.y = x;
            break;
        case host::InterfaceOrientation::LandscapeLeft:
            // The opposite quarter turn maps x=1, y=0 to x=0, y=-1.
            _acceleration.x = y;
            _acceleration.y = -x;
            break;
        default:
            host::fatal("unknow orientation");
    }

    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    // Without a dispatcher the reading is still stored, just not sent.
    if (!dispatcher) {
        return;
    }
    engine::EventAcceleration event(_acceleration);
    dispatcher->dispatchEvent(&event);
}

#pragma once

#include "engine/events/Acceleration.h"
#include "host/input/MotionManager.h"

/// Brings the device's accelerometer readings to the engine: each one, turned to follow the
/// interface's orientation, goes out as an engine::EventAcceleration through the Director's event
/// dispatcher. One shared object.
class CCAccelerometerDispatcher {
public:
    /// The shared dispatcher, made on first use and kept until the process ends.
    static CCAccelerometerDispatcher* sharedAccelerometerDispather();

    CCAccelerometerDispatcher(const CCAccelerometerDispatcher&) = delete;
    CCAccelerometerDispatcher& operator=(const CCAccelerometerDispatcher&) = delete;

    /// On: readings arrive on the main run loop, each handed to accelerometer. Off: they stop.
    void setAccelerometerEnabled(bool isEnabled);
    /// Seconds between readings.
    void setAccelerometerInterval(float interval);

    /// One reading (null reads as zeros): x and y turned by the status bar's orientation, then
    /// dispatched at once. An orientation outside the four ends the process.
    void accelerometer(const host::AccelerometerData* data);

    const engine::Acceleration& getAcceleration() const { return _acceleration; }

private:
    CCAccelerometerDispatcher();

    engine::Acceleration _acceleration;
    host::MotionManager _motionManager;
};

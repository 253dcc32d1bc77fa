#pragma once

#include <functional>
#include <memory>

namespace host {

class RunLoop;

/// One accelerometer reading: acceleration in g along the device's axes, and the time it was
/// taken in seconds.
struct AccelerometerData {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

/// Called on the queue given at start with each reading.
using AccelerometerHandler = std::function<void(const AccelerometerData* data)>;

/// The device's motion sensors. There is no sensor here: readings come only from inject, which
/// hands each one to every manager whose updates are running.
class MotionManager {
public:
    MotionManager();
    ~MotionManager();

    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

    /// Seconds between readings the caller asks for.
    double getAccelerometerUpdateInterval() const { return _accelerometerUpdateInterval; }
    void setAccelerometerUpdateInterval(double seconds) { _accelerometerUpdateInterval = seconds; }

    /// Each later reading is queued on queue as a call of handler (replacing an earlier start).
    void startAccelerometerUpdates(RunLoop& queue, AccelerometerHandler handler);
    /// No further readings are queued; those queued already still run.
    void stopAccelerometerUpdates();
    bool isAccelerometerActive() const;

    /// A reading of the simulated sensor, from any thread.
    static void inject(double x, double y, double z, double timestamp);

private:
    double _accelerometerUpdateInterval = 0.01;
    RunLoop* _queue = nullptr;
    std::shared_ptr<const AccelerometerHandler> _handler;
};

}  // namespace host

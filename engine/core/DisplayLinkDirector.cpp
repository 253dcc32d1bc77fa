#include "engine/core/DisplayLinkDirector.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/platform/ios/Application.h"

namespace engine {

void DisplayLinkDirector::startAnimation() {
    host::Clock::getTimeOfDay(&_lastUpdate);
    _invalid = false;
    if (Application* application = Application::getInstance()) {
        application->setAnimationInterval(_animationInterval);
    }
    // The first frame after a start has a time step of 0.
    _nextDeltaTimeZero = true;
}

void DisplayLinkDirector::mainLoop() {
    if (_purgeDirectorInNextLoop) {
        _purgeDirectorInNextLoop = false;
        purge();
        return;
    }
    if (_restartDirectorInNextLoop) {
        _restartDirectorInNextLoop = false;
        restart();
    } else if (!_invalid) {
        drawFrame();
    } else {
        return;
    }
    // Nothing of the program's is under this turn of the loop: what the frame or the restart let
    // go goes now.
    ReleasePoolManager::getInstance()->getCurrentPool()->clear();
}

void DisplayLinkDirector::stopAnimation() {
    _invalid = true;
}

void DisplayLinkDirector::setAnimationInterval(double interval) {
    _animationInterval = interval;
    if (!_invalid) {
        stopAnimation();
        startAnimation();
    }
}

}  // namespace engine

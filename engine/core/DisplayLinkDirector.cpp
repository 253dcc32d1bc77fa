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
    } else if (_restartDirectorInNextLoop) {
        _restartDirectorInNextLoop = false;
        restart();
    } else if (!_invalid) {
        drawFrame();
        ReleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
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

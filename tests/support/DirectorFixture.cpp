/*
 * Puts the engine on a virtual clock for the fixture's lifetime and, at TearDown, ends the
 * Director and empties the autorelease pool.
 */
#include "tests/support/DirectorFixture.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/platform/ios/CCDirectorCaller.h"
#include "host/app/Clock.h"

namespace engine {
namespace test {

DirectorFixture::DirectorFixture() {
    host::Clock::setVirtual(true);
    host::Clock::setVirtualRefreshes(1000);
}

DirectorFixture::~DirectorFixture() {
    host::Clock::setVirtual(false);
}

void DirectorFixture::TearDown() {
    Director* director = Director::getInstance();
    director->end();
    // The order is end, one mainLoop pass, destroying the caller, then clearing the current pool,
    // all before the fixture's members are destroyed.
    director->mainLoop();
    CCDirectorCaller::destroy();
    ReleasePoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace test
}  // namespace engine

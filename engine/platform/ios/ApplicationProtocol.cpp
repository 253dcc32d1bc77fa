#include "engine/platform/ios/ApplicationProtocol.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/ScriptEngineManager.h"

namespace engine {

ApplicationProtocol::~ApplicationProtocol() {
    // The application object lives until process exit; whatever is still owed a release goes now.
    ScriptEngineManager::destroyInstance();
    ReleasePoolManager::destroyInstance();
}

}  // namespace engine

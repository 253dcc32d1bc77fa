#include "engine/core/Ref.h"

#include <atomic>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/ScriptEngineManager.h"

namespace engine {

namespace {
// Ids are never reused; atomic so that a loader thread constructing objects keeps them unique.
std::atomic<unsigned int> objectCount{0};
}  // namespace

Ref::Ref() : _referenceCount(1), _ID(++objectCount), _luaID(0), _scriptObject(nullptr) {}

Ref::Ref(HeldOnAnyThread)
    : _referenceCount(0),
      _referenceCountOnAnyThread(1),
      _ID(++objectCount),
      _luaID(0),
      _scriptObject(nullptr) {}

Ref::~Ref() {
    ScriptEngine* engine = ScriptEngineManager::installedScriptEngine();
    if (engine != nullptr && (_luaID != 0 || engine->getScriptType() == kScriptTypeJavascript)) {
        engine->removeScriptObjectByObject(this);
    }
}

void Ref::retainOnAnyThread() {
    _referenceCountOnAnyThread.fetch_add(1, std::memory_order_relaxed);
}

void Ref::releaseLastOrOnAnyThread() {
    if (_referenceCount != 0) {
        _referenceCount = 0;
        delete this;
        return;
    }
    // The thread that lets go of the last reference sees what every other holder did to the
    // object before it deletes it.
    if (_referenceCountOnAnyThread.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
    }
}

Ref* Ref::autorelease() {
    ReleasePoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

}  // namespace engine

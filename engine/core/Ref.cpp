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

Ref::~Ref() {
    ScriptEngine* engine = ScriptEngineManager::installedScriptEngine();
    if (engine != nullptr && (_luaID != 0 || engine->getScriptType() == kScriptTypeJavascript)) {
        engine->removeScriptObjectByObject(this);
    }
}

void Ref::retain() {
    ++_referenceCount;
}

void Ref::release() {
    --_referenceCount;
    if (_referenceCount == 0) {
        delete this;
    }
}

Ref* Ref::autorelease() {
    ReleasePoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

}  // namespace engine

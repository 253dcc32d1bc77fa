/*
 * Keeps one lazily created manager that owns the installed script engine, and relays node events
 * to it as kNodeEvent events that carry the node and the action. The static senders look the
 * engine up through installedScriptEngine, so they never create the manager and do nothing when no
 * engine is installed. They differ in how they treat the engine's called-from-script flag.
 */
#include "engine/core/ScriptEngineManager.h"

namespace engine {

namespace {
ScriptEngineManager* s_scriptEngineManager = nullptr;
}

ScriptEngineManager* ScriptEngineManager::getInstance() {
    if (s_scriptEngineManager == nullptr) {
        s_scriptEngineManager = new ScriptEngineManager();
    }
    return s_scriptEngineManager;
}

void ScriptEngineManager::destroyInstance() {
    delete s_scriptEngineManager;
    s_scriptEngineManager = nullptr;
}

ScriptEngine* ScriptEngineManager::installedScriptEngine() {
    return s_scriptEngineManager != nullptr ? s_scriptEngineManager->_scriptEngine : nullptr;
}

ScriptEngineManager::~ScriptEngineManager() {
    delete _scriptEngine;
}

void ScriptEngineManager::setScriptEngine(ScriptEngine* scriptEngine) {
    if (_scriptEngine != scriptEngine) {
        // The manager owns the engine, so the old one is deleted. Passing the installed engine
        // again keeps it instead.
        delete _scriptEngine;
        _scriptEngine = scriptEngine;
    }
}

namespace {
int sendToEngine(ScriptEngine* engine, Node* node, int action) {
    BasicScriptData data{node, &action};
    ScriptEvent event{kNodeEvent, &data};
    return engine->sendEvent(&event);
}
}  // namespace

bool ScriptEngineManager::sendNodeEventOrClearFlag(Node* node, int action) {
    ScriptEngine* engine = installedScriptEngine();
    if (engine == nullptr) {
        return false;
    }
    // The flag is consumed: this call is skipped and the next one is sent.
    if (engine->isCalledFromScript()) {
        engine->setCalledFromScript(false);
        return false;
    }
    return sendToEngine(engine, node, action) != 0;
}

void ScriptEngineManager::sendNodeEventUnlessCalledFromScript(Node* node, int action) {
    ScriptEngine* engine = installedScriptEngine();
    if (engine != nullptr && !engine->isCalledFromScript()) {
        sendToEngine(engine, node, action);
    }
}

int ScriptEngineManager::sendNodeEvent(Node* node, int action) {
    ScriptEngine* engine = installedScriptEngine();
    return engine != nullptr ? sendToEngine(engine, node, action) : 0;
}

}  // namespace engine

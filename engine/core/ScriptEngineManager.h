#pragma once

namespace engine {

class Ref;
class Node;

enum ScriptType { kScriptTypeNone = 0, kScriptTypeLua, kScriptTypeJavascript };

enum ScriptEventType { kNodeEvent = 0 };

enum { kRestartGame = 11 };

struct ScriptEvent {
    ScriptEventType type;
    void* data;
};

struct BasicScriptData {
    void* nativeObject;
    void* value;
};

/// A script binding's entry points. No binding exists in this program; the engine keeps the
/// hooks so that object teardown and node events have one place to report to.
class ScriptEngine {
public:
    virtual ~ScriptEngine() = default;
    virtual ScriptType getScriptType() { return kScriptTypeNone; }
    virtual void removeScriptObjectByObject(Ref* object) = 0;
    virtual int sendEvent(ScriptEvent* event) = 0;
    virtual void setCalledFromScript(bool called) = 0;
    virtual bool isCalledFromScript() = 0;
};

class ScriptEngineManager {
public:
    static ScriptEngineManager* getInstance();
    static void destroyInstance();

    ScriptEngine* getScriptEngine() const { return _scriptEngine; }
    /// The installed engine, without creating the manager (objects die after it is destroyed).
    static ScriptEngine* installedScriptEngine();
    void setScriptEngine(ScriptEngine* scriptEngine);

    static bool sendNodeEventOrClearFlag(Node* node, int action);
    static void sendNodeEventUnlessCalledFromScript(Node* node, int action);
    static int sendNodeEvent(Node* node, int action);

private:
    ScriptEngineManager() = default;
    ~ScriptEngineManager();

    ScriptEngine* _scriptEngine = nullptr;
};

}  // namespace engine

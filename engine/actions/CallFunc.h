#pragma once

#include <functional>

#include "engine/actions/ActionInstant.h"
#include "engine/core/RefPtr.h"

namespace engine {

/// A member function of an engine object that takes nothing.
using SEL_CallFunc = void (Ref::*)();

/// Calls a function at once: alone in the first action update after it was run, inside a
/// sequence when the sequence reaches it. The function may run, stop or remove actions and
/// nodes, its own among them.
class CallFunc : public ActionInstant {
public:
    /// Holds a copy of the function; an empty one is simply not called.
    static CallFunc* create(const std::function<void()>& func);
    /// Calls the selector on the object, which is retained.
    static CallFunc* create(Ref* selectorTarget, SEL_CallFunc selector);

    ~CallFunc() override;

    bool initWithFunction(const std::function<void()>& func);
    /// Retains the object the selector is called on, releasing the one held before.
    bool initWithTarget(Ref* selectorTarget);

    /// Calls the selector when one is set, else the function when it is set.
    virtual void execute();

    /// A new action with the same selector and object, or a copy of the function.
    CallFunc* clone() const override;
    /// The same call.
    CallFunc* reverse() const override;
    void update(float t) override;

    Ref* getTargetCallback() const { return _selectorTarget.get(); }

protected:
    CallFunc() = default;

    CallFunc(const CallFunc&) = delete;
    CallFunc& operator=(const CallFunc&) = delete;

    RefPtr<Ref> _selectorTarget;
    // The node-taking selector lives in the subclass, in a type of its own: calling one through
    // the other's type would be undefined.
    SEL_CallFunc _callFunc = nullptr;
    std::function<void()> _function;
};

}  // namespace engine

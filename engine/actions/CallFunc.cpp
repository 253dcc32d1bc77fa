#include "engine/actions/CallFunc.h"

#include <new>

#include "engine/core/HeldCallback.h"

namespace engine {

CallFunc* CallFunc::create(const std::function<void()>& func) {
    auto* action = new (std::nothrow) CallFunc();
    return autoreleasedOrNull(action, action != nullptr && action->initWithFunction(func));
}

CallFunc* CallFunc::create(Ref* selectorTarget, SEL_CallFunc selector) {
    auto* action = new (std::nothrow) CallFunc();
    if (action != nullptr) {
        action->_callFunc = selector;
    }
    return autoreleasedOrNull(action, action != nullptr && action->initWithTarget(selectorTarget));
}

CallFunc::~CallFunc() {
    // The target goes first, then the function with whatever it captured: both may hold objects
    // whose destructors can be seen from outside, and these end in this order.
    _selectorTarget.reset();
}

bool CallFunc::initWithFunction(const std::function<void()>& func) {
    _function = func;
    return true;
}

bool CallFunc::initWithTarget(Ref* selectorTarget) {
    _selectorTarget = selectorTarget;
    return true;
}

void CallFunc::execute() {
    // The call may initialise this action again, letting go of its object or its function, or
    // let go of the action: what the call uses is held across it, and nothing of the action is
    // touched after it.
    if (_callFunc != nullptr && _selectorTarget != nullptr) {
        const RefPtr<CallFunc> self(this);
        const RefPtr<Ref> target(_selectorTarget);
        (target.get()->*_callFunc)();
    } else if (_function) {
        callHeld(this, &CallFunc::_function);
    }
}

CallFunc* CallFunc::clone() const {
    auto* action = new (std::nothrow) CallFunc();
    if (action == nullptr) {
        return nullptr;
    }
    if (_selectorTarget != nullptr) {
        action->initWithTarget(_selectorTarget.get());
        action->_callFunc = _callFunc;
    } else if (_function) {
        action->initWithFunction(_function);
    }
    action->autorelease();
    return action;
}

CallFunc* CallFunc::reverse() const {
    return clone();
}

void CallFunc::update(float t) {
    execute();
}

}  // namespace engine

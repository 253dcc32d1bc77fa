/*
 * Builds actions that call a node-taking member function on a retained object, or a node-taking
 * function, passing the node the action runs on at call time. The selector lives in its own field,
 * so the base class's selector stays null. execute prefers the selector path whenever both a
 * selector and an object are set. clone copies whichever path is set.
 */
#include "engine/actions/CallFuncN.h"

#include <new>

#include "engine/core/HeldCallback.h"

namespace engine {

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& func) {
    auto* action = new (std::nothrow) CallFuncN();
    return autoreleasedOrNull(action, action != nullptr && action->initWithFunction(func));
}

CallFuncN* CallFuncN::create(Ref* selectorTarget, SEL_CallFuncN selector) {
    auto* action = new (std::nothrow) CallFuncN();
    if (action != nullptr) {
        // The selector is stored only when the allocation succeeded; the object comes after,
        // through the base's initWithTarget.
        action->_callFuncN = selector;
    }
    return autoreleasedOrNull(action, action != nullptr && action->initWithTarget(selectorTarget));
}

CallFuncN::~CallFuncN() {
    // The node function goes first, before the base releases the selector's object.
    _functionN = nullptr;
}

bool CallFuncN::initWithFunction(const std::function<void(Node*)>& func) {
    _functionN = func;
    return true;
}

void CallFuncN::execute() {
    // As in CallFunc::execute, what the call uses is held across it.
    if (_callFuncN != nullptr && _selectorTarget != nullptr) {
        const RefPtr<CallFuncN> self(this);
        const RefPtr<Ref> target(_selectorTarget);
        (target.get()->*_callFuncN)(_target);
    } else if (_functionN) {
        callHeld(this, &CallFuncN::_functionN, _target);
    }
}

CallFuncN* CallFuncN::clone() const {
    auto* action = new (std::nothrow) CallFuncN();
    if (action == nullptr) {
        return nullptr;
    }
    // The object and selector are copied together; otherwise the function is copied; with neither,
    // the clone calls nothing.
    if (_selectorTarget != nullptr) {
        action->initWithTarget(_selectorTarget.get());
        action->_callFuncN = _callFuncN;
    } else if (_functionN) {
        action->initWithFunction(_functionN);
    }
    action->autorelease();
    return action;
}

}  // namespace engine

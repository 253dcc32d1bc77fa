#pragma once

#include <functional>

#include "engine/actions/CallFunc.h"

namespace engine {

/// A member function of an engine object that takes a node.
using SEL_CallFuncN = void (Ref::*)(Node*);

/// Calls a function with the node the action runs on (not the one it was made for).
class CallFuncN : public CallFunc {
public:
    /// Holds a copy of the function; an empty one is simply not called.
    static CallFuncN* create(const std::function<void(Node*)>& func);
    /// Calls the selector on the object, which is retained, with the node.
    static CallFuncN* create(Ref* selectorTarget, SEL_CallFuncN selector);

    ~CallFuncN() override;

    bool initWithFunction(const std::function<void(Node*)>& func);

    /// Calls the selector when one is set, else the function when it is set, with the node.
    void execute() override;

    /// A new action with the same selector and object, or a copy of the function.
    CallFuncN* clone() const override;

protected:
    CallFuncN() = default;

    SEL_CallFuncN _callFuncN = nullptr;
    std::function<void(Node*)> _functionN;
};

}  // namespace engine

#include "engine/actions/Spawn.h"

#include <new>
#include <utility>

#include "engine/actions/ActionListFold.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/Sequence.h"
#include "engine/core/Log.h"

namespace engine {

Spawn::~Spawn() {
    // The parts go in the order they were listed, so that a folded list lets its actions go from
    // the first to the last.
    _one.reset();
    _two.reset();
}

Spawn* Spawn::create(FiniteTimeAction* action1, ...) {
    va_list args;
    va_start(args, action1);
    Spawn* spawn = createWithVariableList(action1, args);
    va_end(args);
    return spawn;
}

Spawn* Spawn::createWithVariableList(FiniteTimeAction* action1, va_list args) {
    return foldActionList<Spawn>(action1, args);
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    auto* spawn = new (std::nothrow) Spawn();
    return autoreleasedOrNull(spawn, spawn != nullptr && spawn->initWithTwoActions(one, two));
}

bool Spawn::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    if (one == nullptr || two == nullptr) {
        logMessage("Spawn: cannot be made with a null action");
        return false;
    }
    const float d1 = one->getDuration();
    const float d2 = two->getDuration();
    initWithDuration(d1 > d2 ? d1 : d2);

    if (d1 > d2) {
        two = Sequence::createWithTwoActions(two, DelayTime::create(d1 - d2));
    } else if (d1 < d2) {
        one = Sequence::createWithTwoActions(one, DelayTime::create(d2 - d1));
    }
    if (one == nullptr || two == nullptr) {
        return false;
    }
    // Both new parts are held before either old one goes: an old part may be the last holder of
    // a new one (the pair set up again with its own parts swapped).
    RefPtr<FiniteTimeAction> keptOne(one);
    RefPtr<FiniteTimeAction> keptTwo(two);
    _one = std::move(keptOne);
    _two = std::move(keptTwo);
    return true;
}

Spawn* Spawn::clone() const {
    return createWithTwoActions(_one->clone(), _two->clone());
}

Spawn* Spawn::reverse() const {
    return createWithTwoActions(_one->reverse(), _two->reverse());
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _one->startWithTarget(target);
    _two->startWithTarget(target);
}

void Spawn::stop() {
    _one->stop();
    _two->stop();
    ActionInterval::stop();
}

void Spawn::update(float t) {
    if (_one != nullptr) {
        _one->update(t);
    }
    if (_two != nullptr) {
        _two->update(t);
    }
}

}  // namespace engine

#include "engine/actions/Sequence.h"

#include <cmath>
#include <new>
#include <utility>

#include "engine/actions/ActionListFold.h"
#include "engine/core/Log.h"

namespace engine {

Sequence::~Sequence() {
    // The parts go in the order they run, so that a list folded into nested pairs lets its
    // actions go from the first to the last.
    _actions[0].reset();
    _actions[1].reset();
}

Sequence* Sequence::create(FiniteTimeAction* action1, ...) {
    va_list args;
    va_start(args, action1);
    Sequence* sequence = createWithVariableList(action1, args);
    va_end(args);
    return sequence;
}

Sequence* Sequence::createWithVariableList(FiniteTimeAction* action1, va_list args) {
    return foldActionList<Sequence>(action1, args);
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    auto* sequence = new (std::nothrow) Sequence();
    return autoreleasedOrNull(sequence,
                              sequence != nullptr && sequence->initWithTwoActions(first, second));
}

bool Sequence::initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    if (first == nullptr || second == nullptr) {
        logMessage("Sequence: cannot be made with a null action");
        return false;
    }
    initWithDuration(first->getDuration() + second->getDuration());
    // Both new parts are held before either old one goes: an old part may be the last holder of
    // a new one (the pair set up again with its own parts swapped).
    RefPtr<FiniteTimeAction> keptFirst(first);
    RefPtr<FiniteTimeAction> keptSecond(second);
    _actions[0] = std::move(keptFirst);
    _actions[1] = std::move(keptSecond);
    _split = 0.0f;
    _last = -1;
    return true;
}

Sequence* Sequence::clone() const {
    return createWithTwoActions(_actions[0]->clone(), _actions[1]->clone());
}

Sequence* Sequence::reverse() const {
    return createWithTwoActions(_actions[1]->reverse(), _actions[0]->reverse());
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _split = _actions[0]->getDuration() / _duration;
    _last = -1;
}

void Sequence::stop() {
    if (_last != -1) {
        _actions[_last]->stop();
    }
    ActionInterval::stop();
}

void Sequence::update(float t) {
    int found;
    float newT;
    if (t < _split) {
        found = 0;
        newT = _split != 0.0f ? t / _split : 1.0f;
    } else {
        found = 1;
        newT = _split == 1.0f ? 1.0f : (t - _split) / (1.0f - _split);
    }
    // A split that is not a number (a first part as endless as the whole) counts as the end, so
    // no inner action is handed a time outside [0, 1].
    if (std::isnan(newT)) {
        newT = 1.0f;
    }

    if (found == 1) {
        if (_last == -1) {
            // The first step already lay past the split: the first action still runs to its end.
            _actions[0]->startWithTarget(_target);
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        } else if (_last == 0) {
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        }
    } else if (_last == 1) {
        // Time went backwards, as under a reverse-time wrapper.
        _actions[1]->update(0.0f);
        _actions[1]->stop();
    }

    // Keeps an instant action that has already acted from acting again every frame.
    if (found == _last && _actions[found]->isDone()) {
        return;
    }
    if (found != _last) {
        _actions[found]->startWithTarget(_target);
    }
    _actions[found]->update(newT);
    _last = found;
}

}  // namespace engine

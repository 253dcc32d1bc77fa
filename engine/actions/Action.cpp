/*
 * Base action defaults: no clone or reverse (nullptr), done at once, and step and update do
 * nothing.
 */
#include "engine/actions/Action.h"

#include "engine/io/StringUtils.h"

namespace engine {

Action::Action() : _originalTarget(nullptr), _target(nullptr), _tag(INVALID_TAG) {}

Action::~Action() = default;

std::string Action::getDescription() const {
    return formatString("<Action | Tag = %d", _tag);
}

Action* Action::clone() const {
    return nullptr;
}

Action* Action::reverse() const {
    return nullptr;
}

bool Action::isDone() const {
    return true;
}

void Action::startWithTarget(Node* target) {
    _originalTarget = _target = target;
}

// Only _target is cleared; _originalTarget keeps the node.
void Action::stop() {
    _target = nullptr;
}

void Action::step(float dt) {}

void Action::update(float t) {}

}  // namespace engine

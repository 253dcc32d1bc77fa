/*
 * Gives every finite-time action a zero duration until an init or setDuration sets one.
 */
#include "engine/actions/FiniteTimeAction.h"

namespace engine {

FiniteTimeAction::FiniteTimeAction() : _duration(0.0f) {}

}  // namespace engine

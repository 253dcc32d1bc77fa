/*
 * Splits one id's listeners by fixed priority into two vectors, each made on its first push with
 * room reserved.
 */
#include "engine/events/EventListenerVector.h"

#include "engine/events/EventListener.h"

namespace engine {

namespace {

// Room for the listeners of a busy id, so that registering them seldom moves the vector.
constexpr std::size_t kListenerCapacity = 100;

std::unique_ptr<std::vector<EventListener*>> makeListenerPart() {
    auto part = std::make_unique<std::vector<EventListener*>>();
    part->reserve(kListenerCapacity);
    return part;
}

}  // namespace

EventListenerVector::EventListenerVector() : _firstNonNegativeFixedIndex(0) {}

EventListenerVector::~EventListenerVector() = default;

void EventListenerVector::push_back(EventListener* listener) {
    // Priority 0 marks a node-bound listener; any other value, negative or positive, goes to the
    // fixed part.
    std::unique_ptr<std::vector<EventListener*>>& part =
        listener->getFixedPriority() == 0 ? _sceneGraphListeners : _fixedListeners;
    // Also remakes a part after a clear call dropped it.
    if (!part) {
        part = makeListenerPart();
    }
    part->push_back(listener);
}

// A part that was never made, or was cleared, counts as empty.
bool EventListenerVector::empty() const {
    return (!_sceneGraphListeners || _sceneGraphListeners->empty()) &&
           (!_fixedListeners || _fixedListeners->empty());
}

}  // namespace engine

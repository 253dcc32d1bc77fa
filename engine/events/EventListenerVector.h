#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace engine {

class EventListener;

/// The listeners of one listener id, in two parts: those with a fixed priority and those that
/// follow their node's place in the scene graph (fixed priority 0). Each part is made on first
/// use. The record does not retain its listeners.
class EventListenerVector {
public:
    EventListenerVector();
    ~EventListenerVector();

    EventListenerVector(const EventListenerVector&) = delete;
    EventListenerVector& operator=(const EventListenerVector&) = delete;

    /// Appends the listener to the scene-graph part when its fixed priority is 0, else to the
    /// fixed part.
    void push_back(EventListener* listener);
    /// True when neither part holds a listener.
    bool empty() const;

    /// Null until the first listener of that part arrives, and again once the part is cleared.
    std::vector<EventListener*>* getFixedListeners() const { return _fixedListeners.get(); }
    std::vector<EventListener*>* getSceneGraphListeners() const {
        return _sceneGraphListeners.get();
    }

    void clearFixedListeners() { _fixedListeners.reset(); }
    void clearSceneGraphListeners() { _sceneGraphListeners.reset(); }

    /// The index in the fixed part of the first listener whose priority is not negative; valid
    /// after the fixed part was sorted.
    std::size_t getFirstNonNegativeFixedIndex() const { return _firstNonNegativeFixedIndex; }
    void setFirstNonNegativeFixedIndex(std::size_t index) { _firstNonNegativeFixedIndex = index; }

private:
    std::unique_ptr<std::vector<EventListener*>> _fixedListeners;
    std::unique_ptr<std::vector<EventListener*>> _sceneGraphListeners;
    std::size_t _firstNonNegativeFixedIndex;
};

}  // namespace engine

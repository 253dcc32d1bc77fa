#pragma once

#include <atomic>
#include <cstdint>

namespace engine {

/// Reference-counted base of every engine object: born with one reference, deleted by the
/// release that drops the last one. An object's count is the thread's that uses it, unless its
/// class makes it one that any thread may hold (see HeldOnAnyThread).
class Ref {
public:
    // The plain count's common case is inline: the frame loop holds what it calls into for each
    // call.
    void retain() {
        if (_referenceCount != 0) {
            ++_referenceCount;
        } else {
            retainOnAnyThread();
        }
    }
    void release() {
        if (_referenceCount > 1) {
            --_referenceCount;
        } else {
            releaseLastOrOnAnyThread();
        }
    }
    Ref* autorelease();

    unsigned int getReferenceCount() const {
        return _referenceCount != 0 ? _referenceCount
                                    : _referenceCountOnAnyThread.load(std::memory_order_relaxed);
    }
    unsigned int getObjectId() const { return _ID; }

    virtual ~Ref();

protected:
    Ref();
    /// For a class whose objects any thread may hold: threads may retain and release one at once,
    /// and the release that drops the last reference deletes it on whichever thread makes it.
    struct HeldOnAnyThread {};
    explicit Ref(HeldOnAnyThread);

    /// The count of an object that one thread uses at a time; 0 for an object that any thread may
    /// hold, whose count is _referenceCountOnAnyThread. Kept plain for the first kind, so that
    /// checking tools still see two threads that touch such an object's count at once.
    unsigned int _referenceCount;
    std::atomic<unsigned int> _referenceCountOnAnyThread{0};

private:
    void retainOnAnyThread();
    /// The release of a plain count's last reference, or any release of an object that any
    /// thread may hold.
    void releaseLastOrOnAnyThread();

public:
    unsigned int _ID;
    int _luaID;
    void* _scriptObject;
};

/// Finishes a factory: an object that was made and initialised goes into the current pool and
/// comes back; one that failed to initialise is deleted and null comes back.
template <class T>
T* autoreleasedOrNull(T* object, bool initialised) {
    if (object != nullptr && initialised) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

}  // namespace engine

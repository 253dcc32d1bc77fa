#pragma once

#include <cstdint>

namespace engine {

/// Reference-counted base of every engine object: born with one reference, deleted by the
/// release that drops the last one.
class Ref {
public:
    void retain();
    void release();
    Ref* autorelease();

    unsigned int getReferenceCount() const { return _referenceCount; }
    unsigned int getObjectId() const { return _ID; }

    virtual ~Ref();

protected:
    Ref();

    unsigned int _referenceCount;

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

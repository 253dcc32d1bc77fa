#pragma once

#include <cstddef>
#include <utility>

namespace engine {

/// An owned reference to an engine object: setting it retains, resetting or destroying it
/// releases, so an owner's setter is one assignment and its destructor needs no release.
/// The new object is retained before the old one is released, and the handle touches nothing
/// of its own after that last release, which may delete the handle's owner.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    explicit RefPtr(T* object) : _object(object) {
        if (_object != nullptr) {
            _object->retain();
        }
    }
    RefPtr(const RefPtr& other) : RefPtr(other._object) {}
    RefPtr(RefPtr&& other) noexcept : _object(other._object) { other._object = nullptr; }
    ~RefPtr() { reset(); }

    /// Takes over the one reference the caller already owns (an object fresh from `new`),
    /// without retaining it again.
    static RefPtr adopt(T* object) {
        RefPtr handle;
        handle._object = object;
        return handle;
    }

    RefPtr& operator=(T* object) {
        reset(object);
        return *this;
    }
    RefPtr& operator=(std::nullptr_t) {
        reset();
        return *this;
    }
    RefPtr& operator=(const RefPtr& other) {
        reset(other._object);
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept {
        if (this != &other) {
            T* old = _object;
            _object = other._object;
            other._object = nullptr;
            if (old != nullptr) {
                old->release();
            }
        }
        return *this;
    }

    void reset(T* object = nullptr) {
        if (object != nullptr) {
            object->retain();
        }
        T* old = _object;
        _object = object;
        if (old != nullptr) {
            old->release();
        }
    }

    /// Gives up the reference without releasing it and answers the object: for an owner whose
    /// object lets go of that reference itself.
    T* detach() {
        T* object = _object;
        _object = nullptr;
        return object;
    }

    T* get() const { return _object; }
    T* operator->() const { return _object; }
    T& operator*() const { return *_object; }
    explicit operator bool() const { return _object != nullptr; }

    friend bool operator==(const RefPtr& handle, const T* object) {
        return handle._object == object;
    }
    friend bool operator!=(const RefPtr& handle, const T* object) {
        return handle._object != object;
    }
    friend bool operator==(const RefPtr& handle, std::nullptr_t) {
        return handle._object == nullptr;
    }
    friend bool operator!=(const RefPtr& handle, std::nullptr_t) {
        return handle._object != nullptr;
    }

private:
    T* _object = nullptr;
};

}  // namespace engine

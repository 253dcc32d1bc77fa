/*
 * Wraps a std::vector of engine::Ref pointers so that every slot holds one reference: adding
 * retains, removing or clearing releases, and the destructor clears. A copy retains each element
 * again, while a move hands the elements and their references over without touching any count. A
 * pointer added twice takes two slots and holds two references. Index-based calls expect a valid
 * index as std::vector does; at() is the one that checks it.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

/// A vector of engine::Ref pointers that holds one reference to each element while it is in.
template <class T>
class Vector {
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    Vector() = default;
    explicit Vector(std::size_t capacity) { _data.reserve(capacity); }
    Vector(const Vector& other) : _data(other._data) { addRefForAllObjects(); }
    Vector(Vector&& other) noexcept : _data(std::move(other._data)) {}
    ~Vector() { clear(); }

    Vector& operator=(const Vector& other) {
        if (this != &other) {
            // Take the new references before giving up the old ones; the two may overlap.
            std::vector<T> old = std::move(_data);
            _data = other._data;
            addRefForAllObjects();
            for (T object : old) {
                object->release();
            }
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            // The elements held here are released before other's are taken over, and other's
            // references move with them unchanged.
            clear();
            _data = std::move(other._data);
        }
        return *this;
    }

    void reserve(std::size_t n) { _data.reserve(n); }
    std::size_t capacity() const { return _data.capacity(); }
    std::size_t size() const { return _data.size(); }
    bool empty() const { return _data.empty(); }

    T at(std::size_t index) const { return _data.at(index); }
    T front() const { return _data.front(); }
    T back() const { return _data.back(); }
    bool contains(T object) const {
        return std::find(_data.begin(), _data.end(), object) != _data.end();
    }
    std::ptrdiff_t getIndex(T object) const {
        auto it = std::find(_data.begin(), _data.end(), object);
        // Answers -1 when the object is absent, otherwise the index of the first matching slot.
        return it == _data.end() ? -1 : it - _data.begin();
    }

    void pushBack(T object) {
        _data.push_back(object);
        object->retain();
    }
    void insert(std::size_t index, T object) {
        _data.insert(_data.begin() + index, object);
        object->retain();
    }
    // The vector must not be empty. The pointer is read before pop_back so that it can still be
    // released.
    void popBack() {
        T last = _data.back();
        _data.pop_back();
        last->release();
    }
    void erase(std::size_t index) {
        // Released before the slot is removed; index must be below size().
        _data[index]->release();
        _data.erase(_data.begin() + index);
    }
    // Only the first matching slot is removed, so an object added twice loses only one reference.
    void eraseObject(T object) {
        auto it = std::find(_data.begin(), _data.end(), object);
        if (it != _data.end()) {
            erase(static_cast<std::size_t>(it - _data.begin()));
        }
    }
    /// Puts object in place of the element at index (the new reference is taken first).
    void replace(std::size_t index, T object) {
        // Retaining first matters when object is already the element at index: releasing first
        // could free it before it is stored again.
        object->retain();
        _data[index]->release();
        _data[index] = object;
    }
    void clear() {
        for (T object : _data) {
            object->release();
        }
        _data.clear();
    }

    iterator begin() { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator begin() const { return _data.begin(); }
    const_iterator end() const { return _data.end(); }

private:
    void addRefForAllObjects() {
        for (T object : _data) {
            object->retain();
        }
    }

    std::vector<T> _data;
};

}  // namespace engine

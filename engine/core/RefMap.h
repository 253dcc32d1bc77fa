#pragma once

#include <string>
#include <unordered_map>

namespace engine {

/// A hash map from a name to an engine::Ref object that holds one reference to each stored object.
template <class K, class V>
class RefMap {
public:
    RefMap() = default;
    RefMap(const RefMap&) = delete;
    RefMap& operator=(const RefMap&) = delete;
    ~RefMap() { clear(); }

    /// Stores object under key; the new reference is taken before the replaced object is released,
    /// so re-inserting the stored object leaves its count unchanged.
    void insert(const K& key, V object) {
        object->retain();
        auto it = _data.find(key);
        if (it != _data.end()) {
            V old = it->second;
            it->second = object;
            old->release();
        } else {
            _data.emplace(key, object);
        }
    }

    bool erase(const K& key) {
        auto it = _data.find(key);
        if (it == _data.end()) {
            return false;
        }
        V object = it->second;
        _data.erase(it);
        object->release();
        return true;
    }

    V at(const K& key) const {
        auto it = _data.find(key);
        return it == _data.end() ? nullptr : it->second;
    }

    void clear() {
        for (auto& entry : _data) {
            entry.second->release();
        }
        _data.clear();
    }

    std::size_t size() const { return _data.size(); }
    bool empty() const { return _data.empty(); }

    typename std::unordered_map<K, V>::const_iterator begin() const { return _data.begin(); }
    typename std::unordered_map<K, V>::const_iterator end() const { return _data.end(); }

private:
    std::unordered_map<K, V> _data;
};

}  // namespace engine

// The settings store: a store file as found on the disk, then values set from the input; what
// the store writes must read back equal in a new store.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/support/FuzzSupport.h"
#include "host/storage/DefaultsStore.h"
#include "host/storage/PropertyList.h"

namespace {

bool sameDouble(const std::optional<double>& a, const std::optional<double>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a || *a == *b || (std::isnan(*a) && std::isnan(*b));
}

void expectSame(const host::DefaultsStore& written, const host::DefaultsStore& read,
                const std::string& key) {
    if (written.stringForKey(key) != read.stringForKey(key)) {
        fuzz::fail("a string changed on its way through the file");
    }
    if (written.dataForKey(key) != read.dataForKey(key)) {
        fuzz::fail("data changed on its way through the file");
    }
    if (written.integerForKey(key) != read.integerForKey(key) ||
        written.boolForKey(key) != read.boolForKey(key) ||
        !sameDouble(written.doubleForKey(key), read.doubleForKey(key))) {
        fuzz::fail("a number changed on its way through the file");
    }
}

// XML cannot hold a NUL character, not even as a reference: text for the store has none.
std::string withoutNul(const uint8_t* data, size_t size) {
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != 0) {
            text += static_cast<char>(data[i]);
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::writeScratchFile("store.plist", data, size);
    std::remove((path + ".unreadable").c_str());

    std::vector<std::string> keys;
    std::string error;
    const auto list = host::readPropertyListData(reinterpret_cast<const char*>(data), size, error);
    if (list && list->type == host::PlistValue::Type::Dictionary) {
        for (const auto& entry : list->dictionary) {
            keys.push_back(entry.first);
        }
    }

    host::DefaultsStore store(path);
    // The input's halves become a key and its string; the whole input is data, and its first
    // eight bytes a double and an integer.
    const std::string key = withoutNul(data, size / 2);
    store.setString(key, withoutNul(data + size / 2, size - size / 2));
    store.setData("fuzz data", std::vector<unsigned char>(data, data + size));
    double real = 0;
    int64_t integer = 0;
    if (size >= 8) {
        std::memcpy(&real, data, 8);
        std::memcpy(&integer, data, 8);
    }
    store.setDouble("fuzz real", real);
    store.setInteger("fuzz integer", integer);
    keys.insert(keys.end(), {key, "fuzz data", "fuzz real", "fuzz integer"});
    if (!store.synchronize()) {
        fuzz::fail("the store could not be written");
    }

    const host::DefaultsStore read(path);
    for (const std::string& name : keys) {
        expectSame(store, read, name);
    }
    return 0;
}

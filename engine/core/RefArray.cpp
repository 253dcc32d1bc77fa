/*
 * Keeps a growable array of Ref pointers in malloc'd storage. Appending retains an item, and
 * clearing or freeing the array releases each item from the last down. Room grows only by
 * doubling, with the new slots zeroed, and a failed allocation is logged and leaves the array as
 * it was. Removing one item shifts the rest down and releases it only when asked.
 */
#include "engine/core/RefArray.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/Ref.h"

namespace engine {

namespace {
constexpr int kDefaultCapacity = 7;
}

// A capacity below 1, such as 0 or -5, becomes 7.
RefArray* refArrayNew(int capacity) {
    if (capacity < 1) {
        capacity = kDefaultCapacity;
    }
    auto* array = static_cast<RefArray*>(std::malloc(sizeof(RefArray)));
    Ref** items = static_cast<Ref**>(std::calloc(static_cast<size_t>(capacity), sizeof(Ref*)));
    // Either allocation may have failed alone; both are freed so neither leaks.
    if (array == nullptr || items == nullptr) {
        logMessage("RefArray: cannot allocate room for %d items", capacity);
        std::free(array);
        std::free(items);
        return nullptr;
    }
    array->num = 0;
    array->max = capacity;
    array->arr = items;
    return array;
}

// Takes the caller's pointer by address so it can null it once the storage is freed.
void refArrayFree(RefArray** array) {
    if (array == nullptr || *array == nullptr) {
        return;
    }
    refArrayRemoveAll(*array);
    std::free((*array)->arr);
    std::free(*array);
    *array = nullptr;
}

void refArrayRemoveAll(RefArray* array) {
    if (array == nullptr) {
        return;
    }
    // The count drops before each release, so an item's destructor sees a consistent array.
    while (array->num > 0) {
        --array->num;
        Ref* item = array->arr[array->num];
        array->arr[array->num] = nullptr;
        if (item != nullptr) {
            item->release();
        }
    }
}

bool refArrayDoubleCapacity(RefArray* array) {
    // Beyond INT_MAX / 2, max * 2 would overflow int; if realloc fails, the old storage stays with
    // the array.
    if (array == nullptr || array->max > INT_MAX / 2) {
        logMessage("RefArray: cannot grow beyond %d items", array == nullptr ? 0 : array->max);
        return false;
    }
    const int capacity = array->max * 2;
    auto* items =
        static_cast<Ref**>(std::realloc(array->arr, static_cast<size_t>(capacity) * sizeof(Ref*)));
    if (items == nullptr) {
        logMessage("RefArray: cannot allocate room for %d items", capacity);
        return false;
    }
    // Zeroes only the added slots; growing from 7 to 14 clears slots 7 to 13.
    std::memset(items + array->max, 0, static_cast<size_t>(capacity - array->max) * sizeof(Ref*));
    array->arr = items;
    array->max = capacity;
    return true;
}

bool refArrayEnsureExtraCapacity(RefArray* array, int extra) {
    if (array == nullptr) {
        return false;
    }
    // The sum is taken in long long so it cannot overflow int; with num 5, max 7 and extra 10 it
    // doubles to 14, then to 28.
    while (static_cast<long long>(array->num) + extra > array->max) {
        if (!refArrayDoubleCapacity(array)) {
            return false;
        }
    }
    return true;
}

int refArrayIndexOf(const RefArray* array, const Ref* item) {
    if (array == nullptr) {
        return -1;
    }
    // Pointers are compared, and the first match wins.
    for (int i = 0; i < array->num; ++i) {
        if (array->arr[i] == item) {
            return i;
        }
    }
    return -1;
}

bool refArrayContains(const RefArray* array, const Ref* item) {
    return refArrayIndexOf(array, item) != -1;
}

void refArrayAppend(RefArray* array, Ref* item) {
    if (array == nullptr) {
        logMessage("RefArray: append to a null array");
        return;
    }
    // A full array that cannot grow drops the item without retaining it.
    if (array->num == array->max && !refArrayDoubleCapacity(array)) {
        return;
    }
    if (item != nullptr) {
        item->retain();
    }
    array->arr[array->num] = item;
    ++array->num;
}

void refArrayRemoveAt(RefArray* array, int index, bool release) {
    if (array == nullptr || index < 0 || index >= array->num) {
        logMessage("RefArray: no item at index %d", index);
        return;
    }
    Ref* item = array->arr[index];
    --array->num;
    // Moves the num - index pointers that follow it down one; removing index 1 of 4 moves two.
    std::memmove(array->arr + index, array->arr + index + 1,
                 static_cast<size_t>(array->num - index) * sizeof(Ref*));
    array->arr[array->num] = nullptr;
    // Released only once the array is consistent again, in case the item's destructor looks.
    if (release && item != nullptr) {
        item->release();
    }
}

}  // namespace engine

#pragma once

namespace engine {

class Ref;

/// A growable array of reference-counted pointers; it holds one reference to every item it
/// stores. It grows by doubling and never shrinks, so per-frame loops walk a plain array.
struct RefArray {
    int num;  // items stored
    int max;  // capacity
    Ref** arr;
};

/// A new empty array with room for capacity items (7 when capacity is below 1); null when no
/// memory is left.
RefArray* refArrayNew(int capacity);
/// Releases every item (last to first), frees the array and sets *array to null.
void refArrayFree(RefArray** array);
/// Releases every item (last to first); the capacity stays.
void refArrayRemoveAll(RefArray* array);
/// Doubles the capacity; false, with the array unchanged, when it cannot grow.
bool refArrayDoubleCapacity(RefArray* array);
/// Doubles the capacity until extra more items fit; false when it cannot grow that far.
bool refArrayEnsureExtraCapacity(RefArray* array, int extra);
/// The first index holding item, or -1.
int refArrayIndexOf(const RefArray* array, const Ref* item);
bool refArrayContains(const RefArray* array, const Ref* item);
/// Retains item and stores it at the end. Callers make room first; a full array grows.
void refArrayAppend(RefArray* array, Ref* item);
/// Removes the item at index (releasing it when release is set), moving later items down.
void refArrayRemoveAt(RefArray* array, int index, bool release);

}  // namespace engine

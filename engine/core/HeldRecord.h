#pragma once

#include <utility>

namespace engine {

/// Keeps one record of an owner's table (a plain record with a `holds` count and a table handle
/// `hh` in the table's order) from being freed while it lives, whatever the calls made meanwhile
/// let go of: a record emptied while held stays in its table, and the last hold that lets go of it
/// hands it to the owner's deleteIfEmpty, which frees it if it is still empty and no longer held.
/// A walk moves on by holding the next record before it lets go of this one, since what the
/// record it leaves lets go of as it goes (its node, its actions, a callback's captures) may stop
/// anything, the next record's contents among them.
template <class Record, class Owner>
class HeldRecord {
public:
    HeldRecord(Owner& owner, Record* record) : _owner(owner), _record(record) { hold(record); }
    HeldRecord(const HeldRecord&) = delete;
    HeldRecord& operator=(const HeldRecord&) = delete;
    ~HeldRecord() { letGo(_record); }

    Record* get() const { return _record; }

    /// Moves on to the record that follows this one in its table.
    void moveToNext() {
        Record* const left = std::exchange(_record, static_cast<Record*>(_record->hh.next));
        hold(_record);
        letGo(left);
    }

private:
    static void hold(Record* record) {
        if (record != nullptr) {
            ++record->holds;
        }
    }
    void letGo(Record* record) {
        if (record != nullptr) {
            --record->holds;
            _owner.deleteIfEmpty(record);
        }
    }

    Owner& _owner;
    Record* _record;
};

}  // namespace engine

// One machine root's object table as this process sees it: the shared
// mapping, its lock, this process's entry, and the operations on slots. All
// slot operations expect the table lock to be held (TableLock).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "table_layout.h"

namespace qz::sync {

class SharedTable {
public:
    // The table of the current machine root, mapped once per root and
    // process. nullptr with `*error` set when it cannot be opened.
    static SharedTable* ForCurrentRoot(std::uint32_t* error);

    explicit SharedTable(Table* table) : table_(table) {}

    Table& data() { return *table_; }
    ObjectSlot& slot(std::uint32_t index) { return table_->slots[index]; }

    // Drops the handles of ended processes and frees the objects left
    // without handles or live owner.
    void Sweep();

    // This process's entry, registered on first use (again in a forked
    // child, whose process id differs); -1 when the process table is full.
    int OwnEntry();

    // The named slot of `nameSpace`/`name`; -1 when absent.
    int Find(std::string_view nameSpace, std::u16string_view name);

    // A free slot, made ready for `kind` (zeroed, its mutex initialised);
    // -1 when the table is full.
    int Allocate(ObjectKind kind);

    // Counts one more / one less handle of this process on `index`. Dropping
    // the last handle of an object with no live owner frees it.
    void AddHandle(int entry, std::uint32_t index);
    void DropHandle(std::uint32_t index);

    // Bumps the change counter and wakes every sleeper on it.
    void NotifyChange();
    std::uint32_t ChangeCount();
    // Sleeps while the change counter still reads `seen`, at most `timeoutMs`
    // (negative: without limit). Returns early on a change or a signal.
    void SleepOnChange(std::uint32_t seen, long long timeoutMs);

private:
    bool OwnerAlive(const ObjectSlot& slot);
    void FreeIfUnused(std::uint32_t index);

    Table* table_;
    int ownEntry_ = -1;
};

// Holds the table's robust lock; a holder that died leaves it consistent
// again (its half-made change stands).
class TableLock {
public:
    explicit TableLock(SharedTable& table);
    ~TableLock();
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    pthread_mutex_t* mutex_;
};

// Initialises `mutex` robust and process-shared, recursive when asked.
void InitRobustMutex(pthread_mutex_t* mutex, bool recursive);

}  // namespace qz::sync

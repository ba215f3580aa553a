// Creating, opening and closing named objects; setting events and releasing
// mutexes.
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "handles.h"
#include "names.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "win/handle.h"
#include "procinfo.h"
#include "table.h"

namespace qz::sync {
namespace {

// A null name becomes an empty view, which CreateOrOpen treats as a request for an unnamed object.
std::u16string_view NameOf(const char16_t* name) {
    return name == nullptr ? std::u16string_view{} : std::u16string_view(name);
}

// Returns a null handle, the failure value of the create and open calls, after setting the last
// error.
win::HANDLE Fail(std::uint32_t error) {
    win::SetLastError(error);
    return nullptr;
}

// Records the calling thread as the mutex's owner (it holds the mutex).
void TakeOwnership(ObjectSlot& slot) {
    // Storing the start time alongside pid and tid lets OwnerAlive tell a live owner from a later
    // process that reuses the pid.
    std::atomic_ref(slot.ownerStart).store(OwnStartTime());
    std::atomic_ref(slot.ownerTid).store(CurrentThreadId());
    std::atomic_ref(slot.ownerPid).store(static_cast<std::uint32_t>(::getpid()));
    slot.recursion = 1;
}

struct Request {
    ObjectKind kind;
    bool create;
    bool initialOwner;  // mutex
    bool manualReset;   // event
    bool initialState;  // event
};

// Maps the table, parses the name, and then, under the table lock, sweeps ended processes, finds
// or allocates the slot and counts the handle. The process-local handle is added after the lock is
// released. An unnamed object can only be created, and each such call gets a new slot. Opening a
// missing name fails with ERROR_FILE_NOT_FOUND. A name held by an object of the other kind fails
// with ERROR_INVALID_HANDLE.
win::HANDLE CreateOrOpen(const Request& request, std::u16string_view fullName) {
    std::uint32_t error = 0;
    SharedTable* table = SharedTable::ForCurrentRoot(&error);
    if (table == nullptr) return Fail(error);
    std::optional<ObjectName> name;
    if (!fullName.empty()) {
        name = ParseObjectName(fullName, &error);
        if (!name) return Fail(error);
    } else if (!request.create) {
        return Fail(win::ERROR_INVALID_PARAMETER);
    }

    int index = -1;
    bool existed = false;
    {
        TableLock lock(*table);
        // Sweeping first frees slots left by ended processes, so their names no longer match and
        // their space can be reused.
        table->Sweep();
        const int entry = table->OwnEntry();
        // The process row must exist before a handle is counted, because Sweep relies on its
        // per-slot counts to undo a dead process's handles.
        if (entry < 0) return Fail(win::ERROR_NOT_ENOUGH_MEMORY);
        if (name) index = table->Find(name->nameSpace, name->name);
        if (index >= 0) {
            if (table->slot(index).kind != static_cast<std::uint32_t>(request.kind)) {
                return Fail(win::ERROR_INVALID_HANDLE);
            }
            existed = true;
        } else {
            if (!request.create) return Fail(win::ERROR_FILE_NOT_FOUND);
            index = table->Allocate(request.kind);
            if (index < 0) return Fail(win::ERROR_NOT_ENOUGH_MEMORY);
            ObjectSlot& slot = table->slot(index);
            if (name) {
                // Allocate zeroed the slot, so the copied namespace keeps a terminator and unused
                // name units stay zero.
                std::memcpy(slot.nameSpace, name->nameSpace.data(), name->nameSpace.size());
                std::memcpy(slot.name, name->name.data(), name->name.size() * sizeof(char16_t));
                slot.nameUnits = static_cast<std::uint32_t>(name->name.size());
            } else {
                slot.unnamed = 1;
            }
            slot.manualReset = request.manualReset ? 1 : 0;
            slot.signalled = request.initialState ? 1 : 0;
            // Initial ownership applies only to a mutex this call creates; opening an existing one
            // never takes it. If trylock fails, the mutex is created unowned and the call still
            // succeeds.
            if (request.kind == ObjectKind::kMutex && request.initialOwner &&
                pthread_mutex_trylock(&slot.mutex) == 0) {
                TakeOwnership(slot);
            }
        }
        table->AddHandle(entry, static_cast<std::uint32_t>(index));
    }
    win::HANDLE handle =
        AddHandle(HandleTarget{table, static_cast<std::uint32_t>(index), request.kind});
    // A create that finds an existing object still returns a handle, but with
    // ERROR_ALREADY_EXISTS. Every other success sets ERROR_SUCCESS.
    win::SetLastError(existed && request.create ? win::ERROR_ALREADY_EXISTS : win::ERROR_SUCCESS);
    return handle;
}

// The slot behind `handle` when it is an open handle of `kind`.
std::optional<HandleTarget> Target(win::HANDLE handle, ObjectKind kind) {
    // Checking the kind makes an event handle passed to ReleaseMutex, or the reverse, fail with
    // ERROR_INVALID_HANDLE.
    std::optional<HandleTarget> target = FindHandle(handle);
    if (!target || target->kind != kind) {
        win::SetLastError(win::ERROR_INVALID_HANDLE);
        return std::nullopt;
    }
    return target;
}

}  // namespace

std::vector<ObjectInfo> ListObjects(std::uint32_t* error) {
    std::vector<ObjectInfo> objects;
    std::uint32_t failure = 0;
    SharedTable* table = SharedTable::ForCurrentRoot(&failure);
    // On success, *error is set to 0. A null error pointer is allowed.
    if (error != nullptr) *error = table == nullptr ? failure : 0;
    if (table == nullptr) return objects;
    TableLock lock(*table);
    table->Sweep();
    for (std::uint32_t i = 0; i < kObjectSlots; ++i) {
        ObjectSlot& slot = table->slot(i);
        // Unnamed objects are left out of the list.
        if (slot.kind == static_cast<std::uint32_t>(ObjectKind::kFree) || slot.unnamed) continue;
        ObjectInfo info;
        info.isMutex = slot.kind == static_cast<std::uint32_t>(ObjectKind::kMutex);
        const std::string nameSpace(slot.nameSpace, strnlen(slot.nameSpace, kNamespaceBytes));
        const std::u16string_view name(slot.name, slot.nameUnits);
        if (nameSpace == "G") {
            info.name = u"Global\\" + std::u16string(name);
        } else {
            info.name = std::u16string(name);
            // substr(2) drops "S:", leaving the session key the object was created under.
            info.sessionKey = nameSpace.substr(2);
        }
        info.handles = slot.handles;
        info.manualReset = slot.manualReset != 0;
        info.signalled = slot.signalled != 0;
        if (info.isMutex) {
            // These fields are read atomically because ReleaseMutex writes them without taking the
            // table lock.
            info.ownerPid = std::atomic_ref(slot.ownerPid).load();
            info.ownerTid = std::atomic_ref(slot.ownerTid).load();
        }
        objects.push_back(std::move(info));
    }
    return objects;
}

}  // namespace qz::sync

namespace win {

using qz::sync::ObjectKind;

HANDLE CreateMutexW(const SECURITY_ATTRIBUTES*, BOOL initialOwner, const char16_t* name) {
    return qz::sync::CreateOrOpen({ObjectKind::kMutex, true, initialOwner != 0, false, false},
                                  qz::sync::NameOf(name));
}

HANDLE CreateEventW(const SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState,
                    const char16_t* name) {
    return qz::sync::CreateOrOpen(
        {ObjectKind::kEvent, true, false, manualReset != 0, initialState != 0},
        qz::sync::NameOf(name));
}

HANDLE OpenMutexW(DWORD, BOOL, const char16_t* name) {
    return qz::sync::CreateOrOpen({ObjectKind::kMutex, false, false, false, false},
                                  qz::sync::NameOf(name));
}

HANDLE OpenEventW(DWORD, BOOL, const char16_t* name) {
    return qz::sync::CreateOrOpen({ObjectKind::kEvent, false, false, false, false},
                                  qz::sync::NameOf(name));
}

// Removing the local handle first means a second close of the same value fails. The count drop
// under the lock may free the slot.
BOOL CloseHandle(HANDLE object) {
    const std::optional<qz::sync::HandleTarget> target = qz::sync::RemoveHandle(object);
    if (!target) {
        // Not a named object's: perhaps a handle another component made.
        if (object != nullptr && qz::CloseForeignHandle(object)) return 1;
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    qz::sync::TableLock lock(*target->table);
    target->table->DropHandle(target->slot);
    return 1;
}

BOOL SetEvent(HANDLE event) {
    const auto target = qz::sync::Target(event, ObjectKind::kEvent);
    if (!target) return 0;
    {
        qz::sync::TableLock lock(*target->table);
        qz::sync::ObjectSlot& slot = target->table->slot(target->slot);
        slot.signalled = 1;
        // setGeneration grows with every set, a change a reader can detect even after signalled
        // has been cleared again.
        ++slot.setGeneration;
    }
    // Called after the lock is released. It wakes processes sleeping on the table's change
    // counter.
    target->table->NotifyChange();
    return 1;
}

BOOL ResetEvent(HANDLE event) {
    const auto target = qz::sync::Target(event, ObjectKind::kEvent);
    if (!target) return 0;
    {
        qz::sync::TableLock lock(*target->table);
        target->table->slot(target->slot).signalled = 0;
    }
    target->table->NotifyChange();
    return 1;
}

BOOL ReleaseMutex(HANDLE mutex) {
    const auto target = qz::sync::Target(mutex, ObjectKind::kMutex);
    if (!target) return 0;
    qz::sync::ObjectSlot& slot = target->table->slot(target->slot);
    // The caller owns the mutex only when the recorded pid and tid are its own and at least one
    // level of ownership remains.
    const bool owner =
        std::atomic_ref(slot.ownerPid).load() == static_cast<std::uint32_t>(::getpid()) &&
        std::atomic_ref(slot.ownerTid).load() == qz::sync::CurrentThreadId() &&
        slot.recursion > 0;
    if (!owner) {
        SetLastError(ERROR_NOT_OWNER);
        return 0;
    }
    // The records change before the unlock, as once the mutex is free another
    // thread may take it and write its own; a failed unlock puts them back,
    // so they stay in step with the lock.
    const std::uint32_t pid = std::atomic_ref(slot.ownerPid).load();
    const std::uint32_t tid = std::atomic_ref(slot.ownerTid).load();
    const std::uint64_t start = std::atomic_ref(slot.ownerStart).load();
    // The owner records are cleared only when the last level is released. The slot mutex is
    // recursive, and each level is undone by one unlock.
    if (--slot.recursion == 0) {
        std::atomic_ref(slot.ownerPid).store(0);
        std::atomic_ref(slot.ownerTid).store(0);
        std::atomic_ref(slot.ownerStart).store(0);
    }
    if (pthread_mutex_unlock(&slot.mutex) != 0) {
        ++slot.recursion;
        std::atomic_ref(slot.ownerStart).store(start);
        std::atomic_ref(slot.ownerTid).store(tid);
        std::atomic_ref(slot.ownerPid).store(pid);
        SetLastError(ERROR_NOT_OWNER);
        return 0;
    }
    return 1;
}

}  // namespace win

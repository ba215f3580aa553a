// The byte layout of the shared object table ($QZ_ROOT/objects/table).
//
// Every process of a machine root maps the same file and works on it under
// the header's table lock (a robust, process-shared mutex). Mutex ownership
// is a robust, recursive, process-shared mutex in the object's slot, so the
// kernel reports an owner that died. Event waiters sleep on the header's
// change counter with a futex; every change bumps it and wakes them all.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>

namespace qz::sync {

inline constexpr std::uint32_t kTableMagic = 0x4F5A5100u;  // "\0QZO", little-endian
inline constexpr std::uint32_t kLayoutVersion = 1;
inline constexpr std::size_t kObjectSlots = 512;
inline constexpr std::size_t kProcessEntries = 256;
inline constexpr std::size_t kNameUnits = 260;
inline constexpr std::size_t kNamespaceBytes = 64;
inline constexpr std::size_t kBootIdBytes = 40;

enum class ObjectKind : std::uint32_t { kFree = 0, kMutex = 1, kEvent = 2 };

struct TableHeader {
    std::uint32_t magic;
    std::uint32_t layoutVersion;
    char bootId[kBootIdBytes];       // the kernel's boot id when the table was built
    std::uint32_t changeCounter;     // futex word: bumped by every change
    std::uint32_t reserved;
    pthread_mutex_t lock;            // robust, process-shared: guards the table
};

// One named (or unnamed) object. Fields marked "owner" are written only by
// the thread that holds `mutex` and read with atomic access by others.
struct ObjectSlot {
    std::uint32_t kind;              // ObjectKind
    std::uint32_t unnamed;           // 1: private to its process, never found by name
    std::uint32_t handles;           // open handles, all processes
    std::uint32_t manualReset;       // event
    std::uint32_t signalled;         // event
    std::uint32_t setGeneration;     // event: bumped by every SetEvent
    std::uint32_t ownerPid;          // mutex, owner: 0 when not owned
    std::uint32_t ownerTid;          // mutex, owner
    std::uint64_t ownerStart;        // mutex, owner: the owner process's start time
    std::uint32_t recursion;         // mutex, owner: levels held
    std::uint32_t nameUnits;
    char nameSpace[kNamespaceBytes]; // "G" or "S:<session>", zero-padded
    char16_t name[kNameUnits];       // without the namespace prefix
    pthread_mutex_t mutex;           // mutex: robust, recursive, process-shared
};

struct ProcessEntry {
    std::uint32_t pid;               // 0: free
    std::uint32_t reserved;
    std::uint64_t startTime;         // field 22 of /proc/<pid>/stat
    std::uint32_t handles[kObjectSlots];  // this process's handles per slot
};

struct Table {
    TableHeader header;
    ObjectSlot slots[kObjectSlots];
    ProcessEntry processes[kProcessEntries];
};

static_assert(sizeof(pthread_mutex_t) == 40, "the layout assumes the 64-bit glibc mutex");
static_assert(sizeof(TableHeader) == 96);
static_assert(sizeof(ObjectSlot) == 672);
static_assert(offsetof(TableHeader, magic) == 0);
static_assert(offsetof(TableHeader, layoutVersion) == 4);
static_assert(offsetof(TableHeader, bootId) == 8);
static_assert(offsetof(TableHeader, changeCounter) == 48);
static_assert(offsetof(TableHeader, changeCounter) % 4 == 0, "the futex word is 4-byte aligned");
static_assert(offsetof(TableHeader, lock) == 56);
static_assert(offsetof(ObjectSlot, ownerStart) % 8 == 0);
static_assert(offsetof(ObjectSlot, name) == 112);
static_assert(offsetof(ObjectSlot, mutex) % alignof(pthread_mutex_t) == 0);
static_assert(offsetof(ProcessEntry, handles) == 16);
static_assert(sizeof(ProcessEntry) == 16 + 4 * kObjectSlots);

}  // namespace qz::sync

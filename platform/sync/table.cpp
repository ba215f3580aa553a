// Opening, checking and rebuilding the shared object table, and the slot
// bookkeeping done under its lock.
#include "table.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/error_detail.h"
#include "platform/file_lock.h"
#include "platform/private_files.h"
#include "platform/root.h"
#include "platform/sync.h"
#include "platform/winerror.h"
#include "procinfo.h"

namespace qz::sync {
namespace {

// Guards the map of mapped tables. Fork handlers hold it across fork, so the child never starts
// with it locked by a thread that no longer exists.
std::mutex gTablesMutex;

std::map<std::string, SharedTable*>& Tables() {
    // Mappings stay for the life of the process: a thread may own a mutex in
    // one, and the kernel walks its robust list at thread exit.
    static auto* tables = new std::map<std::string, SharedTable*>();
    return *tables;
}

void RegisterForkHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        pthread_atfork([] { gTablesMutex.lock(); }, [] { gTablesMutex.unlock(); },
                       [] { gTablesMutex.unlock(); });
    });
}

// A header is current when magic, layout version and boot id all match. The boot id is compared as
// a zero-padded field of kBootIdBytes, cut to kBootIdBytes - 1 characters so a terminator remains,
// as BuildTable writes it.
bool HeaderIsCurrent(const TableHeader& header, const std::string& bootId) {
    if (header.magic != kTableMagic || header.layoutVersion != kLayoutVersion) return false;
    char expected[kBootIdBytes] = {};
    std::memcpy(expected, bootId.data(), std::min(bootId.size(), kBootIdBytes - 1));
    return std::memcmp(header.bootId, expected, kBootIdBytes) == 0;
}

// Lays out an empty table in the freshly sized mapping.
void BuildTable(Table* table, const std::string& bootId) {
    // Zeroing the whole table clears every slot and process row before the header is filled in.
    std::memset(static_cast<void*>(table), 0, sizeof(Table));
    TableHeader& header = table->header;
    std::memcpy(header.bootId, bootId.data(), std::min(bootId.size(), kBootIdBytes - 1));
    InitRobustMutex(&header.lock, false);
    header.layoutVersion = kLayoutVersion;
    header.magic = kTableMagic;
}

// Maps the table file of `root`, building it when it is new, of another
// layout or from another boot (no process of another boot can still hold a
// handle). Set up under an exclusive flock, so two processes never build it
// at once. The table is private: one of another user's is refused, as its
// objects would be that user's to hold.
Table* MapTable(const std::filesystem::path& file, std::uint32_t* error) {
    const int fd = OpenPrivateFile(file, O_RDWR | O_CREAT);
    if (fd < 0) {
        // ENOENT, for example a missing objects directory, becomes ERROR_PATH_NOT_FOUND. Every
        // other open failure becomes ERROR_ACCESS_DENIED.
        const int failure = errno;
        *error = failure == ENOENT ? win::ERROR_PATH_NOT_FOUND : win::ERROR_ACCESS_DENIED;
        NoteErrorDetail(*error, "object table " + file.string() + ": " + std::strerror(failure));
        return nullptr;
    }
    Table* table = nullptr;
    std::string words;
    // A timeout becomes WAIT_TIMEOUT and any other failure ERROR_ACCESS_DENIED. words carries the
    // text recorded with the error.
    if (const int failure = LockWithinBound(fd, file, &words); failure != 0) {
        ::close(fd);
        *error = failure == ETIMEDOUT ? win::WAIT_TIMEOUT : win::ERROR_ACCESS_DENIED;
        NoteErrorDetail(*error, "object table " + file.string() + ": " + words);
        return nullptr;
    }
    struct stat st {};
    TableHeader header{};
    const std::string bootId = BootId();
    // The file is reused only when its size is exactly sizeof(Table) and its whole header reads
    // back and matches.
    bool current = ::fstat(fd, &st) == 0 && st.st_size == static_cast<off_t>(sizeof(Table)) &&
                   ::pread(fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
                   HeaderIsCurrent(header, bootId);
    bool ready = current;
    if (!current) {
        // Shrinking the file to zero and growing it back gives a file of the exact size filled
        // with zero bytes.
        ready = ::ftruncate(fd, 0) == 0 && ::ftruncate(fd, sizeof(Table)) == 0;
    }
    if (ready) {
        void* mapped = ::mmap(nullptr, sizeof(Table), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (mapped != MAP_FAILED) {
            table = static_cast<Table*>(mapped);
            if (!current) BuildTable(table, bootId);
        }
    }
    // A failure of either ftruncate or mmap is reported as ERROR_NOT_ENOUGH_MEMORY.
    if (table == nullptr) *error = win::ERROR_NOT_ENOUGH_MEMORY;
    ::flock(fd, LOCK_UN);
    ::close(fd);
    // The MAP_SHARED mapping stays valid after the descriptor is closed and the flock released.
    return table;
}

}  // namespace

// A robust, process-shared mutex passes EOWNERDEAD to the next locker when its owner dies. The
// recursive type is used for object mutexes; the table lock is not recursive.
void InitRobustMutex(pthread_mutex_t* mutex, bool recursive) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    if (recursive) pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

SharedTable* SharedTable::ForCurrentRoot(std::uint32_t* error) {
    RegisterForkHandlers();
    const std::filesystem::path file = qz::MachineRoot() / "objects" / "table";
    std::lock_guard lock(gTablesMutex);
    auto& tables = Tables();
    // Each table file is mapped at most once per process, and later calls return the same
    // SharedTable.
    if (auto it = tables.find(file.native()); it != tables.end()) return it->second;
    Table* mapped = MapTable(file, error);
    // A failure is not cached, so a later call tries to map the file again.
    if (mapped == nullptr) return nullptr;
    auto* table = new SharedTable(mapped);
    tables.emplace(file.native(), table);
    return table;
}

TableLock::TableLock(SharedTable& table) : mutex_(&table.data().header.lock) {
    int rc = pthread_mutex_lock(mutex_);
    if (rc == EOWNERDEAD) {
        // A process died holding the lock; its change may be half made, but
        // every field stays within bounds, so the table goes on.
        pthread_mutex_consistent(mutex_);
    } else if (rc == ENOTRECOVERABLE) {
        // A mutex marked unrecoverable is initialised again and locked afresh.
        InitRobustMutex(mutex_, false);
        pthread_mutex_lock(mutex_);
    }
}

TableLock::~TableLock() { pthread_mutex_unlock(mutex_); }

// Finds this process's row by pid and start time, or claims the first free row. It returns -1 when
// all kProcessEntries rows are taken. The cached index is checked again each time because another
// process's Sweep may clear the row, and a forked child has a different pid.
int SharedTable::OwnEntry() {
    const auto pid = static_cast<std::uint32_t>(::getpid());
    const std::uint64_t start = OwnStartTime();
    if (ownEntry_ >= 0) {
        const ProcessEntry& entry = table_->processes[ownEntry_];
        if (entry.pid == pid && entry.startTime == start) return ownEntry_;
    }
    int unused = -1;
    for (std::size_t i = 0; i < kProcessEntries; ++i) {
        const ProcessEntry& entry = table_->processes[i];
        if (entry.pid == pid && entry.startTime == start) {
            ownEntry_ = static_cast<int>(i);
            return ownEntry_;
        }
        // The first free row is only remembered; an existing row for this process anywhere in the
        // table takes precedence.
        if (entry.pid == 0 && unused < 0) unused = static_cast<int>(i);
    }
    if (unused < 0) return -1;
    ProcessEntry& entry = table_->processes[unused];
    std::memset(static_cast<void*>(&entry), 0, sizeof entry);
    entry.pid = pid;
    entry.startTime = start;
    ownEntry_ = unused;
    return ownEntry_;
}

// The const_cast is needed only because atomic_ref requires a non-const object.
bool SharedTable::OwnerAlive(const ObjectSlot& slot) {
    const std::uint32_t pid = std::atomic_ref(const_cast<std::uint32_t&>(slot.ownerPid)).load();
    if (pid == 0) return false;
    const std::uint32_t tid = std::atomic_ref(const_cast<std::uint32_t&>(slot.ownerTid)).load();
    const std::uint64_t start =
        std::atomic_ref(const_cast<std::uint64_t&>(slot.ownerStart)).load();
    return ThreadAlive(pid, tid, start);
}

// A slot is freed only when it has no handles left and, for a mutex, no live thread owns it. A
// mutex held by a running thread therefore survives after all its handles are closed.
void SharedTable::FreeIfUnused(std::uint32_t index) {
    ObjectSlot& s = table_->slots[index];
    if (s.kind == static_cast<std::uint32_t>(ObjectKind::kFree) || s.handles != 0) return;
    if (s.kind == static_cast<std::uint32_t>(ObjectKind::kMutex) && OwnerAlive(s)) return;
    std::memset(static_cast<void*>(&s), 0, sizeof s);
}

// A row is dropped when its process has ended or its pid now belongs to a process with another
// start time. Its handle counts are taken off the slots and the row is cleared. Every slot is then
// checked for freeing.
void SharedTable::Sweep() {
    const auto self = static_cast<std::uint32_t>(::getpid());
    const std::uint64_t ownStart = OwnStartTime();
    for (ProcessEntry& entry : table_->processes) {
        if (entry.pid == 0) continue;
        if (entry.pid == self && entry.startTime == ownStart) continue;
        if (ProcessStartTime(entry.pid) == entry.startTime) continue;
        for (std::size_t i = 0; i < kObjectSlots; ++i) {
            ObjectSlot& s = table_->slots[i];
            // The min keeps the count from wrapping below zero; a slot count of 1 against a row
            // count of 3 becomes 0.
            s.handles -= std::min(s.handles, entry.handles[i]);
        }
        std::memset(static_cast<void*>(&entry), 0, sizeof entry);
    }
    for (std::uint32_t i = 0; i < kObjectSlots; ++i) FreeIfUnused(i);
}

// Returns the first live named slot whose namespace and name both match, or -1. The length is
// compared first.
int SharedTable::Find(std::string_view nameSpace, std::u16string_view name) {
    for (std::size_t i = 0; i < kObjectSlots; ++i) {
        const ObjectSlot& s = table_->slots[i];
        if (s.kind == static_cast<std::uint32_t>(ObjectKind::kFree) || s.unnamed != 0) continue;
        if (s.nameUnits != name.size()) continue;
        if (std::string_view(s.nameSpace, strnlen(s.nameSpace, kNamespaceBytes)) != nameSpace)
            continue;
        if (std::u16string_view(s.name, s.nameUnits) != name) continue;
        return static_cast<int>(i);
    }
    return -1;
}

// Takes the first free slot, zeroed. Mutex slots get a recursive robust mutex.
int SharedTable::Allocate(ObjectKind kind) {
    for (std::size_t i = 0; i < kObjectSlots; ++i) {
        ObjectSlot& s = table_->slots[i];
        if (s.kind != static_cast<std::uint32_t>(ObjectKind::kFree)) continue;
        std::memset(static_cast<void*>(&s), 0, sizeof s);
        if (kind == ObjectKind::kMutex) InitRobustMutex(&s.mutex, true);
        s.kind = static_cast<std::uint32_t>(kind);
        return static_cast<int>(i);
    }
    return -1;
}

void SharedTable::AddHandle(int entry, std::uint32_t index) {
    ++table_->processes[entry].handles[index];
    ++table_->slots[index].handles;
}

// The counts fall only when this process's row holds one for the slot, so the row and slot totals
// stay in step. FreeIfUnused runs either way.
void SharedTable::DropHandle(std::uint32_t index) {
    const int entry = OwnEntry();
    if (entry >= 0 && table_->processes[entry].handles[index] > 0) {
        --table_->processes[entry].handles[index];
        ObjectSlot& s = table_->slots[index];
        if (s.handles > 0) --s.handles;
    }
    FreeIfUnused(index);
}

std::uint32_t SharedTable::ChangeCount() {
    // Read atomically because NotifyChange increments it without the table lock.
    return std::atomic_ref(table_->header.changeCounter).load();
}

void SharedTable::NotifyChange() {
    std::atomic_ref(table_->header.changeCounter).fetch_add(1);
    ::syscall(SYS_futex, &table_->header.changeCounter, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// A negative timeout waits without limit. 1500 ms becomes 1 s plus 500000000 ns.
void SharedTable::SleepOnChange(std::uint32_t seen, long long timeoutMs) {
    timespec timeout{};
    timespec* limit = nullptr;
    if (timeoutMs >= 0) {
        timeout.tv_sec = static_cast<time_t>(timeoutMs / 1000);
        timeout.tv_nsec = static_cast<long>(timeoutMs % 1000) * 1000000L;
        limit = &timeout;
    }
    // Not the private form: the word is shared with other processes.
    ::syscall(SYS_futex, &table_->header.changeCounter, FUTEX_WAIT, seen, limit, nullptr, 0);
}

}  // namespace qz::sync

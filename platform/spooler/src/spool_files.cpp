#include "spool_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/private_files.h"

namespace qz::spooler::files {

namespace {

std::atomic<std::uint64_t> gCalls{0};
std::atomic<std::uint64_t> gFaultAt{0};  // the call number that faults; 0: none
std::atomic<int> gFaultError{0};

std::atomic<bool> gNoting{false};

struct Noted {
    std::mutex mutex;
    std::vector<std::string> calls;
};

Noted& TheNoted() {
    static Noted* noted = new Noted;
    return *noted;
}

void Note(const char* call, const std::string& path) {
    if (!gNoting.load(std::memory_order_relaxed)) return;
    Noted& n = TheNoted();
    const std::lock_guard lock(n.mutex);
    n.calls.push_back(std::string(call) + " " + path);
}

// The file `fd` is open on, for a note.
std::string PathOf(int fd) {
    char target[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "fd " + std::to_string(fd);
}

bool Noting() { return gNoting.load(std::memory_order_relaxed); }

// A power loss to come: the files whose writes are not synced yet, each
// with the length it had before them, and where the list goes.
std::atomic<bool> gPowerLoss{false};

struct Unsynced {
    std::mutex mutex;
    std::string list;
    std::map<std::string, off_t> lengths;
};

Unsynced& TheUnsynced() {
    static Unsynced* unsynced = new Unsynced;
    return *unsynced;
}

// Notes that `path` (open as `fd`, or -1) is about to be written or cut.
void NoteUnsynced(const std::string& path, int fd) {
    Unsynced& u = TheUnsynced();
    const std::lock_guard lock(u.mutex);
    if (u.lengths.contains(path)) return;
    struct stat info {};
    u.lengths[path] = fd >= 0 && ::fstat(fd, &info) == 0 ? info.st_size : 0;
}

void NoteSynced(const std::string& path) {
    Unsynced& u = TheUnsynced();
    const std::lock_guard lock(u.mutex);
    u.lengths.erase(path);
}

void NoteRenamed(const std::string& from, const std::string& to) {
    Unsynced& u = TheUnsynced();
    const std::lock_guard lock(u.mutex);
    const auto it = u.lengths.find(from);
    if (it == u.lengths.end()) {
        u.lengths.erase(to);
        return;
    }
    const off_t length = it->second;
    u.lengths.erase(it);
    u.lengths[to] = length;
}

// `to` is a second name of the file `from` names: a write lost to one is
// lost to both.
void NoteLinked(const std::string& from, const std::string& to) {
    Unsynced& u = TheUnsynced();
    const std::lock_guard lock(u.mutex);
    const auto it = u.lengths.find(from);
    if (it == u.lengths.end()) {
        u.lengths.erase(to);
    } else {
        u.lengths[to] = it->second;
    }
}

// Writes the list of writes a power loss now loses, for the test to apply:
// whole or not at all (a new file renamed into place), so that a test that
// finds no list knows it has none.
void ListLostWrites() {
    Unsynced& u = TheUnsynced();
    const std::lock_guard lock(u.mutex);
    std::string text;
    for (const auto& [path, length] : u.lengths) text += std::to_string(length) + "\t" + path + "\n";
    const std::string part = u.list + ".part";
    const int fd = qz::OpenPrivateFile(part, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) return;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) == 0 && done == text.size()) ::rename(part.c_str(), u.list.c_str());
}

// Counts the call; false with errno set when it is the one to fail. A kill
// does not return.
bool Go() {
    const std::uint64_t call = gCalls.fetch_add(1, std::memory_order_relaxed) + 1;
    if (call != gFaultAt.load(std::memory_order_relaxed)) return true;
    const int error = gFaultError.load(std::memory_order_relaxed);
    if (error == 0) {
        if (gPowerLoss.load(std::memory_order_relaxed)) ListLostWrites();
        ::kill(::getpid(), SIGKILL);
        for (;;) ::pause();
    }
    errno = error;
    return false;
}

constexpr std::size_t kSuffixLength = 6;

}  // namespace

int Create(const std::filesystem::path& path, int flags) {
    Note("create", path.native());
    if (!Go()) return -1;
    return qz::OpenPrivateFile(path, flags | O_CREAT);
}

ssize_t Write(int fd, const void* data, std::size_t size, off_t offset) {
    if (Noting()) Note("write", PathOf(fd));
    if (!Go()) return -1;
    if (gPowerLoss.load(std::memory_order_relaxed)) NoteUnsynced(PathOf(fd), fd);
    return offset < 0 ? ::write(fd, data, size) : ::pwrite(fd, data, size, offset);
}

int Sync(int fd) {
    if (Noting()) Note("sync", PathOf(fd));
    if (!Go()) return -1;
    const int rc = ::fsync(fd);
    if (rc == 0 && gPowerLoss.load(std::memory_order_relaxed)) NoteSynced(PathOf(fd));
    return rc;
}

int SyncFolder(const std::filesystem::path& folder) {
    Note("sync", folder.native());
    if (!Go()) return -1;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return rc;
}

int Truncate(int fd, off_t size) {
    if (Noting()) Note("cut", PathOf(fd));
    if (!Go()) return -1;
    if (gPowerLoss.load(std::memory_order_relaxed)) NoteUnsynced(PathOf(fd), fd);
    return ::ftruncate(fd, size);
}

int Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    Note("rename", from.native() + " " + to.native());
    if (!Go()) return -1;
    const int rc = ::rename(from.c_str(), to.c_str());
    if (rc == 0 && gPowerLoss.load(std::memory_order_relaxed)) NoteRenamed(from.native(), to.native());
    return rc;
}

int Link(const std::filesystem::path& from, const std::filesystem::path& to) {
    Note("link", from.native() + " " + to.native());
    if (!Go()) return -1;
    const int rc = ::link(from.c_str(), to.c_str());
    if (rc == 0 && gPowerLoss.load(std::memory_order_relaxed)) NoteLinked(from.native(), to.native());
    return rc;
}

int Remove(const std::filesystem::path& path) {
    Note("remove", path.native());
    if (!Go()) return -1;
    if (gPowerLoss.load(std::memory_order_relaxed)) NoteSynced(path.native());
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return 0;
    return -1;
}

bool WriteAll(int fd, const std::string& bytes, off_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = Write(fd, bytes.data() + done, bytes.size() - done,
                                offset < 0 ? -1 : offset + static_cast<off_t>(done));
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n == 0) errno = ENOSPC;
            return false;
        }
    }
    return true;
}

namespace {

// A name beside `path` for a file on its way to that name:
// ".<name>.XXXXXX", the X's random.
std::string TemporaryBeside(const std::filesystem::path& path) {
    static thread_local std::minstd_rand next(std::random_device{}());
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = (path.parent_path() / ("." + path.filename().native() + ".")).native();
    for (std::size_t k = 0; k < kSuffixLength; ++k) name += kLetters[next() % (sizeof kLetters - 1)];
    return name;
}

// Gives the file `path` names the name `keep` too, in place of what `keep`
// named: a second link made under a temporary name and renamed over `keep`.
// 0, or -1 with errno set (ENOENT: `path` is not there).
int LinkAs(const std::filesystem::path& path, const std::filesystem::path& keep) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = TemporaryBeside(keep);
        if (Link(path, temporary) != 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        if (Rename(temporary, keep) == 0) {
            // Onto a second name of the same file (a Replace before this
            // one ended before its new file was in place) a rename does
            // nothing, and the temporary name stays.
            struct stat left {};
            if (::lstat(temporary.c_str(), &left) == 0) Remove(temporary);
            return 0;
        }
        const int error = errno;
        Remove(temporary);
        errno = error;
        return -1;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

bool Replace(const std::filesystem::path& path, const std::string& bytes, bool sync,
             const std::filesystem::path& keep) {
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryBeside(path);
        fd = Create(temporary, O_WRONLY | O_EXCL);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes) && (!sync || Sync(fd) == 0);
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // The file `path` holds is kept by a second name before the new one
    // takes its place, so that `path` names a whole file at every moment.
    // A folder that cannot hold a second link gets the file moved instead:
    // until the new one is in place, `path` is then not there, which a
    // reader takes as the file it keeps.
    bool moved = false;
    if (ok && !keep.empty() && LinkAs(path, keep) != 0 && errno != ENOENT) {
        if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK) {
            moved = Rename(path, keep) == 0;
            if (!moved && errno == ENOENT) errno = 0;
        }
        if (!moved && errno != 0) {
            ok = false;
            error = errno;
        }
    }
    if (ok && Rename(temporary, path) != 0) {
        ok = false;
        error = errno;
        if (moved) Rename(keep, path);
    }
    if (!ok) {
        Remove(temporary);
        errno = error;
        return false;
    }
    return true;
}

bool IsReplacementOf(const std::string& name, const std::string& target) {
    return name.size() == target.size() + 2 + kSuffixLength && name[0] == '.' &&
           name.compare(1, target.size(), target) == 0 && name[target.size() + 1] == '.';
}

void InjectFault(const Fault& fault) {
    {
        Unsynced& u = TheUnsynced();
        const std::lock_guard lock(u.mutex);
        gPowerLoss = !fault.lostWrites.empty();
        u.list = fault.lostWrites.native();
        u.lengths.clear();
    }
    gFaultError.store(fault.lostWrites.empty() ? fault.error : 0, std::memory_order_relaxed);
    gFaultAt.store(fault.call == 0 ? 0 : gCalls.load(std::memory_order_relaxed) + fault.call,
                   std::memory_order_relaxed);
}

std::uint64_t CallsMade() { return gCalls.load(std::memory_order_relaxed); }

void NoteCalls(bool on) {
    Noted& n = TheNoted();
    const std::lock_guard lock(n.mutex);
    gNoting = on;
    n.calls.clear();
}

std::vector<std::string> Calls() {
    Noted& n = TheNoted();
    const std::lock_guard lock(n.mutex);
    return n.calls;
}

}  // namespace qz::spooler::files

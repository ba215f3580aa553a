#include "portlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "common.h"
#include "errors.h"
#include "platform/fileops.h"
#include "platform/private_files.h"
#include "platform/spooler.h"
#include "store.h"

namespace qz::spooler {

namespace {

// The port locks this process holds: the lock file's descriptor, the thread
// that holds it and how many PortLocks of that thread share the hold. The
// flock is the descriptor's; a second open of the file in another thread
// waits for it as another process would.
struct Hold {
    int fd = -1;
    std::thread::id holder;
    int count = 0;
};

struct Holds {
    std::mutex mutex;
    std::map<std::string, Hold> byPath;
};

Holds& TheHolds() {
    static Holds* holds = new Holds;
    return *holds;
}

// Shares the calling thread's hold of `path`: its descriptor, or -1 when the
// thread holds none.
int ShareHold(const std::string& path) {
    Holds& holds = TheHolds();
    std::lock_guard lock(holds.mutex);
    const auto it = holds.byPath.find(path);
    if (it == holds.byPath.end() || it->second.holder != std::this_thread::get_id()) return -1;
    ++it->second.count;
    return it->second.fd;
}

void RecordHold(const std::string& path, int fd) {
    Holds& holds = TheHolds();
    std::lock_guard lock(holds.mutex);
    holds.byPath[path] = Hold{fd, std::this_thread::get_id(), 1};
}

}  // namespace

std::uint32_t FileError(int error) {
    return error == ENAMETOOLONG ? win::ERROR_FILENAME_EXCED_RANGE : ErrorFromErrno(error);
}

PortLock::PortLock(std::u16string_view port) {
    std::filesystem::path dir = SpoolDir() / "ports";
    std::error_code ec;
    MakePrivateFolders(dir, ec);
    path_ = (dir / (PortFileName(port) + ".lock")).native();
}

PortLock::~PortLock() { Release(); }

namespace {

// Takes the lock file at `path` with flock `operation`: its descriptor, or
// -1 with the last error set (ERROR_BUSY when a non-blocking take found it
// held).
int TakeLockFile(const std::string& path, int operation) {
    int fd = OpenPrivateFile(path, O_RDWR | O_CREAT);
    if (fd < 0) {
        win::SetLastError(FileError(errno));
        return -1;
    }
    int result;
    while ((result = ::flock(fd, operation)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        win::SetLastError(errno == EWOULDBLOCK ? err::kBusy : FileError(errno));
        ::close(fd);
        return -1;
    }
    RecordHold(path, fd);
    return fd;
}

}  // namespace

bool PortLock::Acquire() {
    if (fd_ < 0 && (fd_ = ShareHold(path_)) < 0) fd_ = TakeLockFile(path_, LOCK_EX);
    return fd_ >= 0;
}

bool PortLock::TryAcquire() {
    if (fd_ < 0 && (fd_ = ShareHold(path_)) < 0) fd_ = TakeLockFile(path_, LOCK_EX | LOCK_NB);
    return fd_ >= 0;
}

void PortLock::Release() {
    if (fd_ < 0) return;
    Holds& holds = TheHolds();
    std::lock_guard lock(holds.mutex);
    const auto it = holds.byPath.find(path_);
    if (it != holds.byPath.end() && it->second.fd == fd_ && --it->second.count > 0) {
        fd_ = -1;
        return;
    }
    if (it != holds.byPath.end() && it->second.fd == fd_) holds.byPath.erase(it);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace qz::spooler

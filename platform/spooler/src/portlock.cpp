#include "portlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "common.h"
#include "platform/fileops.h"
#include "platform/spooler.h"
#include "store.h"

namespace qz::spooler {

std::uint32_t FileError(int error) {
    return error == ENAMETOOLONG ? win::ERROR_FILENAME_EXCED_RANGE : ErrorFromErrno(error);
}

PortLock::PortLock(std::u16string_view port) {
    std::filesystem::path dir = SpoolDir() / "ports";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    path_ = (dir / (PortFileName(port) + ".lock")).native();
}

PortLock::~PortLock() { Release(); }

bool PortLock::Acquire() {
    if (fd_ >= 0) return true;
    int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        win::SetLastError(FileError(errno));
        return false;
    }
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            win::SetLastError(FileError(errno));
            ::close(fd);
            return false;
        }
    }
    fd_ = fd;
    return true;
}

void PortLock::Release() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace qz::spooler

#include "portlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "common.h"
#include "platform/fileops.h"
#include "platform/private_files.h"
#include "platform/spooler.h"
#include "store.h"

namespace qz::spooler {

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

bool PortLock::Acquire() {
    if (fd_ >= 0) return true;
    int fd = OpenPrivateFile(path_, O_RDWR | O_CREAT);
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

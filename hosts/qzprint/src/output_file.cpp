/*
 * Takes a print job as a file. StartDoc creates the output once through temp_, Write loops until
 * each buffer is fully written, and Commit closes the descriptor and has temp_ finish the output.
 * Failures return Windows error codes to the caller and keep the system's text in error_.
 */
#include "output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/winerror.h"

namespace qzprint {
namespace {

constexpr std::uint32_t kWriteFault = 29;
constexpr std::uint32_t kDiskFull = 112;

// The Windows error for the errno of a failed create.
std::uint32_t CreateError(int e) {
    // Missing directories map to path not found, a full disk to kDiskFull, and any other errno to
    // access denied.
    return e == ENOENT || e == ENOTDIR ? win::ERROR_PATH_NOT_FOUND
           : e == ENOSPC               ? kDiskFull
                                       : win::ERROR_ACCESS_DENIED;
}

}  // namespace

OutputFile::~OutputFile() { CloseFile(); }

// fd_ becomes -1 even when close fails, so the destructor and a later Commit never close it twice.
bool OutputFile::CloseFile() {
    if (fd_ < 0) return true;
    const bool closed = ::close(fd_) == 0;
    if (!closed) error_ = std::strerror(errno);
    fd_ = -1;
    return closed;
}

std::uint32_t OutputFile::StartDoc(std::u16string_view) {
    // A second StartDoc creates nothing: it succeeds while the file is open and fails once it was
    // closed.
    if (created_) return fd_ >= 0 ? 0 : win::ERROR_INVALID_HANDLE;
    fd_ = temp_.CreateOutput(path_, error_);
    if (fd_ < 0) return CreateError(errno);
    created_ = true;
    return 0;
}

std::uint32_t OutputFile::Write(const std::uint8_t* data, std::uint32_t size) {
    if (fd_ < 0) return win::ERROR_INVALID_HANDLE;
    while (size > 0) {
        // write may take fewer bytes than asked; the loop advances by what was written and retries
        // after EINTR.
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            error_ = std::strerror(e);
            return e == ENOSPC ? kDiskFull : kWriteFault;
        }
        data += n;
        size -= static_cast<std::uint32_t>(n);
    }
    return 0;
}

// Ending the document only closes the descriptor; the output is finished only by Commit.
void OutputFile::Close(bool) { CloseFile(); }

bool OutputFile::Commit() {
    if (!CloseFile()) return false;
    // If StartDoc never created the output, there is nothing to commit.
    if (!created_) {
        error_ = "nothing was printed";
        return false;
    }
    return temp_.Commit(error_);
}

}  // namespace qzprint

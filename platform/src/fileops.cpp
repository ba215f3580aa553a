// The current directory, copying, deleting and no-sharing opens.
#include "platform/fileops.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/private_files.h"
#include "platform/replace_file.h"
#include "platform/root.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace qz {

bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

int ReadWholeFile(const std::filesystem::path& path, std::string* text) {
    text->clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    if (struct stat info {}; ::fstat(fd, &info) == 0 && info.st_size > 0) {
        text->reserve(static_cast<std::size_t>(info.st_size));
    }
    int error = 0;
    for (char buffer[1 << 16];;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text->append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            error = n == 0 ? 0 : errno;
            break;
        }
    }
    ::close(fd);
    return error;
}

std::uint32_t ErrorFromErrno(int error) {
    switch (error) {
        case ENOENT:
            return win::ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return win::ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return win::ERROR_ACCESS_DENIED;
        case EEXIST:
            return win::ERROR_FILE_EXISTS;
        case EWOULDBLOCK:
            return win::ERROR_SHARING_VIOLATION;
        case ENOMEM:
            return win::ERROR_NOT_ENOUGH_MEMORY;
        case EINVAL:
            return win::ERROR_INVALID_PARAMETER;
        default:
            return win::ERROR_GEN_FAILURE;
    }
}

}  // namespace qz

namespace {

using qz::ErrorFromErrno;

// The OS name of a UTF-16 path; empty (and ERROR_INVALID_PARAMETER) for a
// null or empty path or one holding a NUL.
fs::path OsName(const char16_t* path) {
    if (path == nullptr || *path == u'\0') {
        win::SetLastError(win::ERROR_INVALID_PARAMETER);
        return {};
    }
    return qz::OsPath(path);
}

win::BOOL FailErrno(int error) {
    win::SetLastError(ErrorFromErrno(error));
    return 0;
}

// ENOENT for the file itself and for a missing folder above it read
// differently on Windows: "file not found" versus "path not found".
std::uint32_t MissingError(const fs::path& path) {
    std::error_code ec;
    const fs::path parent = path.parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec)) return win::ERROR_PATH_NOT_FOUND;
    return win::ERROR_FILE_NOT_FOUND;
}

}  // namespace

namespace win {

DWORD GetCurrentDirectoryW(DWORD bufferLength, char16_t* buffer) {
    std::error_code ec;
    const fs::path current = fs::current_path(ec);
    if (ec) {
        SetLastError(ErrorFromErrno(ec.value()));
        return 0;
    }
    const std::u16string text = qz::Utf8ToUtf16(current.native());
    if (buffer == nullptr || bufferLength <= text.size()) {
        return static_cast<DWORD>(text.size() + 1);
    }
    std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
    buffer[text.size()] = u'\0';
    return static_cast<DWORD>(text.size());
}

BOOL SetCurrentDirectoryW(const char16_t* path) {
    const fs::path name = OsName(path);
    if (name.empty()) return 0;
    if (::chdir(name.c_str()) != 0) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return 0;
    }
    return 1;
}

BOOL CopyFileW(const char16_t* from, const char16_t* to, BOOL failIfExists) {
    const fs::path source = OsName(from);
    const fs::path target = OsName(to);
    if (source.empty() || target.empty()) return 0;
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        SetLastError(errno == ENOENT ? MissingError(source) : ErrorFromErrno(errno));
        return 0;
    }
    struct stat st {};
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(in);
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    struct stat existing {};
    if (failIfExists != 0 && ::lstat(target.c_str(), &existing) == 0) {
        ::close(in);
        SetLastError(ERROR_FILE_EXISTS);
        return 0;
    }
    // The copy is written beside the target and renamed over it, so a reader
    // of the old target (a loaded module) keeps its file. It is private: a
    // new target, or one of another user, takes the owner's bits of the
    // source's mode (a program keeps its execute bit); one of this user's
    // keeps its owner's bits, so a file made read-only stays so.
    struct stat kept {};
    const bool ownTarget = ::stat(target.c_str(), &kept) == 0 && S_ISREG(kept.st_mode) && kept.st_uid == ::geteuid();
    const mode_t mode = ownTarget ? kept.st_mode : st.st_mode;
    qz::ReplacementFile out(target, {.mode = qz::PrivateMode(mode & 07777)});
    if (!out.isOpen()) {
        const int error = errno;
        ::close(in);
        SetLastError(error == ENOENT || error == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                          : ErrorFromErrno(error));
        return 0;
    }
    bool ok = true;
    std::vector<char> buffer(1 << 16);
    while (ok) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = qz::WriteAll(out.fd(), buffer.data(), static_cast<std::size_t>(n));
    }
    int error = errno;
    ::close(in);
    if (ok && !out.Commit()) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        out.Abandon();
        SetLastError(error == ENOSPC ? ERROR_GEN_FAILURE : ErrorFromErrno(error));
        return 0;
    }
    return 1;
}

BOOL DeleteFileW(const char16_t* path) {
    const fs::path name = OsName(path);
    if (name.empty()) return 0;
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) {
        SetLastError(errno == ENOENT ? MissingError(name) : ErrorFromErrno(errno));
        return 0;
    }
    if (S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    // A file that someone holds without sharing stays.
    if (S_ISREG(st.st_mode)) {
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd >= 0) {
            const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            ::close(fd);
            if (held) {
                SetLastError(ERROR_SHARING_VIOLATION);
                return 0;
            }
        }
    }
    if (::unlink(name.c_str()) != 0) return FailErrno(errno);
    return 1;
}

}  // namespace win

namespace qz {

ExclusiveFile::~ExclusiveFile() { Close(); }

ExclusiveFile::ExclusiveFile(ExclusiveFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

ExclusiveFile& ExclusiveFile::operator=(ExclusiveFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

ExclusiveFile ExclusiveFile::Open(std::u16string_view path, Mode mode) {
    if (path.empty() || path.find(u'\0') != std::u16string_view::npos) {
        win::SetLastError(win::ERROR_INVALID_PARAMETER);
        return {};
    }
    const fs::path name = OsPath(path);
    // Never through a link: the file is one of the machine's, and a link
    // planted in its place would have the write land elsewhere. One that is
    // written is private, and never another user's.
    const int fd = mode == Mode::kReadExisting ? ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)
                                               : OpenPrivateFile(name, O_WRONLY | O_CREAT);
    if (fd < 0) {
        const int error = errno;
        win::SetLastError(error == ENOENT                   ? MissingError(name)
                          : error == ELOOP || error == EINVAL ? win::ERROR_ACCESS_DENIED
                                                              : ErrorFromErrno(error));
        return {};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        win::SetLastError(win::ERROR_ACCESS_DENIED);
        return {};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        win::SetLastError(error == EWOULDBLOCK ? win::ERROR_SHARING_VIOLATION
                                               : ErrorFromErrno(error));
        return {};
    }
    // Emptied only once held, so a reader holding it never sees it cut.
    if (mode == Mode::kWriteCreateAlways && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        win::SetLastError(ErrorFromErrno(error));
        return {};
    }
    return ExclusiveFile(fd);
}

long long ExclusiveFile::Read(void* buffer, std::size_t size) {
    if (fd_ < 0) {
        win::SetLastError(win::ERROR_INVALID_HANDLE);
        return -1;
    }
    std::size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < size) {
        const ssize_t n = ::read(fd_, out + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            win::SetLastError(ErrorFromErrno(errno));
            return -1;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(done);
}

bool ExclusiveFile::Write(const void* data, std::size_t size) {
    if (fd_ < 0) {
        win::SetLastError(win::ERROR_INVALID_HANDLE);
        return false;
    }
    if (!qz::WriteAll(fd_, data, size)) {
        win::SetLastError(errno == ENOSPC ? win::ERROR_GEN_FAILURE : ErrorFromErrno(errno));
        return false;
    }
    return true;
}

bool ExclusiveFile::Close() {
    if (fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    // Closing the descriptor drops the lock.
    return ::close(fd) == 0;
}

}  // namespace qz

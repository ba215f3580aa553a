// Files the Windows way: the current directory, copying and deleting, and
// opens that share nothing.
//
// Paths are UTF-16 as the components hold them; '\' separates like '/'
// (qz::OsPath). Every win:: function sets the thread's last error on failure:
// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
// ERROR_SHARING_VIOLATION, ERROR_FILE_EXISTS, ERROR_INSUFFICIENT_BUFFER.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/winerror.h"

namespace win {

using BOOL = int;
using DWORD = std::uint32_t;

// The current directory. With room for it and its terminator: its length
// without the terminator; else the size needed, terminator included (and
// nothing written). 0 on failure.
DWORD GetCurrentDirectoryW(DWORD bufferLength, char16_t* buffer);
BOOL SetCurrentDirectoryW(const char16_t* path);

// Copies `from` to `to`. The copy is written to a temporary file beside `to`
// and renamed over it, so a reader of the old `to` (a module loaded from it)
// keeps its bytes, and `to` is never left half written. `failIfExists` with
// an existing `to`: FALSE, ERROR_FILE_EXISTS. The copy is private (nothing
// open to group or others): a new `to`, or one another user made, gets the
// owner's bits of the source's mode; an existing one of this user's keeps
// its owner's bits (as a replaced file keeps its security on Windows).
BOOL CopyFileW(const char16_t* from, const char16_t* to, BOOL failIfExists);

// Removes a file. A file held by a no-sharing open: FALSE,
// ERROR_SHARING_VIOLATION; a directory: ERROR_ACCESS_DENIED.
BOOL DeleteFileW(const char16_t* path);

// File attributes: read-only clears every write permission bit; normal (or
// any set without read-only) gives the owner write permission. A missing
// file: FALSE, ERROR_FILE_NOT_FOUND.
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
BOOL SetFileAttributesW(const char16_t* path, DWORD attributes);

}  // namespace win

namespace qz {

// A file opened without sharing: while it is open, every other no-sharing
// open of the same file, in this process or another, fails with
// ERROR_SHARING_VIOLATION (an exclusive flock, held until Close). Plain
// opens are not stopped.
class ExclusiveFile {
public:
    enum class Mode {
        kReadExisting,       // read; the file must exist
        kWriteCreateAlways,  // write; created (0600) or emptied once held
    };

    ExclusiveFile() = default;
    ~ExclusiveFile();
    ExclusiveFile(ExclusiveFile&& other) noexcept;
    ExclusiveFile& operator=(ExclusiveFile&& other) noexcept;
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    // Opens `path`, never through a link (ERROR_ACCESS_DENIED); one opened
    // for writing must be this user's own and is made private
    // (platform/private_files.h). is_open() tells, and the last error says
    // why not.
    static ExclusiveFile Open(std::u16string_view path, Mode mode);

    bool is_open() const { return fd_ >= 0; }
    // Reads up to `size` bytes (fewer only at the end of the file): the count
    // read, or -1 on an error.
    long long Read(void* buffer, std::size_t size);
    // Writes all `size` bytes: false on an error (last error set).
    bool Write(const void* data, std::size_t size);
    // Releases the lock and closes; false when the close reported an error.
    bool Close();

private:
    explicit ExclusiveFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Writes all `size` bytes to the descriptor, again after an interruption;
// false when a write fails (errno tells why) or writes nothing.
bool WriteAll(int fd, const void* data, std::size_t size);

// Reads the whole file `path` into `*text`, which it replaces (room for
// the file's size taken at once, so a file costs its own size): 0, or the
// errno of the open or the read that failed.
int ReadWholeFile(const std::filesystem::path& path, std::string* text);

// The Windows error for an errno value of a file operation.
std::uint32_t ErrorFromErrno(int error);

}  // namespace qz

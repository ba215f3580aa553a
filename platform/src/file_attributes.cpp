// File attributes: the read-only attribute is the file's write permission.
#include <sys/stat.h>

#include <cerrno>

#include "platform/fileops.h"
#include "platform/root.h"

namespace win {

BOOL SetFileAttributesW(const char16_t* path, DWORD attributes) {
    if (path == nullptr || *path == u'\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::filesystem::path name = qz::OsPath(path);
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) {
        const int error = errno;
        SetLastError(error == ENOENT ? ERROR_FILE_NOT_FOUND : qz::ErrorFromErrno(error));
        return 0;
    }
    // Read-only takes every write bit away; any other attribute set (normal
    // among them) gives the owner write access back and leaves the rest.
    mode_t mode = st.st_mode & 07777;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
    } else {
        mode |= S_IWUSR;
    }
    if (mode != (st.st_mode & 07777) && ::chmod(name.c_str(), mode) != 0) {
        SetLastError(qz::ErrorFromErrno(errno));
        return 0;
    }
    return 1;
}

}  // namespace win

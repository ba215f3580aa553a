// Private folders and files: made 0700 and 0600, tightened when met loose.
#include "platform/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace fs = std::filesystem;

namespace qz {
namespace {

constexpr mode_t kGroupAndOthers = 077;

// The mode bits of `st` without those of group and others.
mode_t Tightened(const struct stat& st) { return st.st_mode & 07777 & ~kGroupAndOthers; }

// `dir` as mkdir and stat take it: normal, without a trailing separator.
fs::path FolderName(const fs::path& dir) {
    fs::path name = dir.lexically_normal();
    if (name.has_parent_path() && !name.has_filename()) name = name.parent_path();
    return name;
}

// Makes `dir` 0700 once every folder above it is there (those made 0700
// too). A folder that is there is tightened only when `tighten`.
bool MakeChain(const fs::path& dir, bool tighten, std::error_code& ec) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            ec = std::make_error_code(std::errc::not_a_directory);
            return false;
        }
        if (tighten && (st.st_mode & kGroupAndOthers) != 0 && st.st_uid == ::geteuid()) {
            if (::chmod(dir.c_str(), Tightened(st)) != 0) {
                ec.assign(errno, std::generic_category());
                return false;
            }
        }
        return true;
    }
    if (errno != ENOENT) {
        ec.assign(errno, std::generic_category());
        return false;
    }
    const fs::path parent = dir.parent_path();
    if (!parent.empty() && parent != dir && !MakeChain(parent, false, ec)) return false;
    if (::mkdir(dir.c_str(), 0700) != 0) {
        // Made meanwhile by another process: a folder is what was wanted.
        const int error = errno;
        if (error == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
        ec.assign(error, std::generic_category());
        return false;
    }
    // The umask may only have taken bits away; one that took the owner's
    // would leave a folder the programs cannot use.
    ::chmod(dir.c_str(), 0700);
    return true;
}

}  // namespace

bool MakePrivateFolders(const fs::path& dir, std::error_code& ec) {
    ec.clear();
    if (dir.empty()) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }
    return MakeChain(FolderName(dir), true, ec);
}

int OpenPrivateFile(const fs::path& path, int flags) {
    // Emptied only once it is known to be this user's own file.
    const bool truncate = (flags & O_TRUNC) != 0;
    const int fd = ::open(path.c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        error = EINVAL;
    } else if (st.st_uid != ::geteuid()) {
        error = EACCES;
    } else if ((st.st_mode & kGroupAndOthers) != 0 && ::fchmod(fd, Tightened(st)) != 0) {
        error = errno;
    } else if (truncate && ::ftruncate(fd, 0) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace qz

// Writing the set into a directory: each file under a temporary name beside
// its final one, then renamed into place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fileops.h"
#include "refdata/refdata.h"

namespace qzdata {

namespace {

std::string Failure(const std::string& what, const std::filesystem::path& path, int error) {
    return what + " " + path.string() + ": " + std::strerror(error);
}

std::string InstallOne(const std::filesystem::path& dir, const RefFile& file) {
    const std::filesystem::path target = dir / file.name;
    std::string temp = (dir / ("." + file.name + ".XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return Failure("cannot create a temporary file for", target, errno);
    // Data files are for every user of the machine to read.
    bool ok = ::fchmod(fd, 0644) == 0 && qz::WriteAll(fd, file.bytes.data(), file.bytes.size());
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return Failure("cannot write", target, error);
    }
    return {};
}

}  // namespace

std::string InstallFiles(const std::filesystem::path& dir, std::span<const RefFile> files) {
    for (const RefFile& file : files) {
        if (std::string error = InstallOne(dir, file); !error.empty()) return error;
    }
    return {};
}

}  // namespace qzdata

// Replacing a file by writing a new one beside it and renaming it over.
#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include "platform/fileops.h"

namespace qz {
namespace {

// A new file beside `path`, named after it with a random suffix and made
// with O_EXCL, so two writers never share one; the kernel applies the umask
// to `mode`. -1 with errno set when none can be made.
int CreateBeside(const std::filesystem::path& path, unsigned mode, std::string& name) {
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    const std::string stem = (folder / ("." + path.filename().native() + ".")).native();
    std::random_device seed;
    std::minstd_rand next(seed());
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem;
        for (int k = 0; k < 6; ++k) name += kLetters[next() % (sizeof kLetters - 1)];
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes,
                         const ReplaceOptions& options) {
    std::string temp;
    const int fd = CreateBeside(path, options.lessUmask ? options.mode : 0600, temp);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes.data(), bytes.size());
    if (ok && !options.lessUmask) ok = ::fchmod(fd, static_cast<mode_t>(options.mode)) == 0;
    if (ok && options.sync) ok = ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        errno = error;
    }
    return ok;
}

}  // namespace qz

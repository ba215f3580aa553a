// Replacing a file by writing a new one beside it and renaming it over.
#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <random>
#include <utility>

#include "platform/fileops.h"

namespace qz {
namespace {

constexpr std::size_t kSuffixLength = 6;

// The temporary name's stem: "." + the target's name + ".", the name cut
// (at a UTF-8 character's start) so that the stem and the suffix fit in
// one file name whatever the target's length.
std::string TemporaryStem(const std::string& filename) {
    constexpr std::size_t kMaxName = NAME_MAX - kSuffixLength - 2;
    std::size_t length = filename.size();
    if (length > kMaxName) {
        length = kMaxName;
        while (length > 0 && (static_cast<unsigned char>(filename[length]) & 0xC0) == 0x80) --length;
    }
    return "." + filename.substr(0, length) + ".";
}

// A new file beside `path`, named after it with a random suffix and made
// with O_EXCL, so two writers never share one; the kernel applies the umask
// to `mode`. -1 with errno set when none can be made.
int CreateBeside(const std::filesystem::path& path, unsigned mode, std::string& name) {
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    const std::string stem = (folder / TemporaryStem(path.filename().native())).native();
    std::random_device seed;
    std::minstd_rand next(seed());
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem;
        for (std::size_t k = 0; k < kSuffixLength; ++k) name += kLetters[next() % (sizeof kLetters - 1)];
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// fsync through a descriptor of our own when the caller took the writing one.
bool SyncByName(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

}  // namespace

// A fixed mode is set at the commit, so the file is its owner's alone until
// then; a mode less the umask is given at creation, where the kernel applies
// the umask without this process having to read it.
ReplacementFile::ReplacementFile(std::filesystem::path target, const ReplaceOptions& options)
    : target_(std::move(target)), options_(options) {
    std::string name;
    fd_ = CreateBeside(target_, options_.lessUmask ? options_.mode : 0600, name);
    if (fd_ >= 0) temporary_ = std::move(name);
}

ReplacementFile::~ReplacementFile() { Abandon(); }

std::FILE* ReplacementFile::stream() {
    if (!stream_ && fd_ >= 0) stream_ = ::fdopen(fd_, "wb");
    return stream_;
}

int ReplacementFile::Release() {
    const int fd = fd_;
    fd_ = -1;
    stream_ = nullptr;
    return fd;
}

bool ReplacementFile::Commit() {
    if (!isOpen()) {
        errno = EBADF;
        return false;
    }
    bool ok = !stream_ || std::fflush(stream_) == 0;
    if (ok && !options_.lessUmask) {
        const auto mode = static_cast<mode_t>(options_.mode);
        ok = (fd_ >= 0 ? ::fchmod(fd_, mode) : ::chmod(temporary_.c_str(), mode)) == 0;
    }
    if (ok && options_.sync) ok = fd_ >= 0 ? ::fsync(fd_) == 0 : SyncByName(temporary_);
    int error = errno;
    if (fd_ >= 0) {
        const int closed = stream_ ? std::fclose(stream_) : ::close(fd_);
        fd_ = -1;
        stream_ = nullptr;
        if (closed != 0 && ok) {
            ok = false;
            error = errno;
        }
    }
    if (ok && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (ok) {
        temporary_.clear();
        return true;
    }
    Abandon();
    errno = error;
    return false;
}

void ReplacementFile::Abandon() {
    const int error = errno;
    if (stream_) {
        std::fclose(stream_);
    } else if (fd_ >= 0) {
        ::close(fd_);
    }
    stream_ = nullptr;
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    errno = error;
}

bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes,
                         const ReplaceOptions& options) {
    ReplacementFile file(path, options);
    if (!file.isOpen()) return false;
    if (!WriteAll(file.fd(), bytes.data(), bytes.size())) {
        file.Abandon();
        return false;
    }
    return file.Commit();
}

}  // namespace qz

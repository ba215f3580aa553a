// The package file: accepted only as a regular file (links followed) of at
// most 1 GiB, judged by its attributes before it is opened, so a FIFO or a
// device can never block the caller; then read once, whole, and checked in
// memory. The copy is what every later reader sees.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "firmware/vfx.h"

namespace firmware {
namespace {

bool IsAcceptable(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_size >= 0 && static_cast<std::uint64_t>(st.st_size) <= vfx::kMaxFileSize;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

struct FileBytes {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0;
};

// The file's bytes up to its end, at most the size limit plus one (so a file
// that grew past the limit shows); none when it cannot be opened or read.
// O_NONBLOCK: if the name was swapped for a FIFO after the attribute step,
// the open still returns at once and the second look refuses it.
std::optional<FileBytes> ReadWhole(const std::string& path, VfxStep& step) {
    const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !IsAcceptable(st)) {
        step = VfxStep::kNotARegularFile;
        return std::nullopt;
    }
    const std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;
    FileBytes bytes{std::make_unique_for_overwrite<std::uint8_t[]>(capacity), 0};
    while (bytes.size < capacity) {
        const ssize_t n = ::read(fd.get(), bytes.data.get() + bytes.size, capacity - bytes.size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        bytes.size += static_cast<std::size_t>(n);
    }
    if (bytes.size > vfx::kMaxFileSize) {
        step = VfxStep::kNotARegularFile;
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

VfxCheck VfxPackage::Check(const std::string& path) {
    path_ = path;
    checked_ = false;
    copy_.reset();
    copySize_ = 0;

    VfxCheck result;
    if (path.empty()) {
        result.failedStep = VfxStep::kEmptyPath;
        return result;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !IsAcceptable(st)) {
        result.failedStep = VfxStep::kNotARegularFile;
        return result;
    }
    // A file that cannot be read has no model code: its bytes count as zero.
    VfxStep readFailure = VfxStep::kModel;
    std::optional<FileBytes> bytes = ReadWhole(path, readFailure);
    if (!bytes) {
        result.failedStep = readFailure;
        return result;
    }
    result = CheckVfxImage({bytes->data.get(), bytes->size});
    if (result.Passed()) {
        copy_ = std::move(bytes->data);
        copySize_ = bytes->size;
        checked_ = true;
    }
    return result;
}

bool VfxPackage::CheckVfxFile(const std::string& path) { return Check(path).Passed(); }

std::uint32_t VfxPackage::ReadVfxWord(std::uint64_t index) const {
    return checked_ ? VfxWordAt(Copy(), index) : 0;
}

bool VfxPackage::ReadVfxBytes(std::uint64_t offset, std::uint64_t count, std::uint8_t* buffer) const {
    const auto range = PackageBytes(offset, count);
    if (!range) return false;
    if (!range->empty()) std::memcpy(buffer, range->data(), range->size());
    return true;
}

std::optional<std::span<const std::uint8_t>> VfxPackage::PackageBytes(std::uint64_t offset,
                                                                      std::uint64_t size) const {
    if (!checked_) return std::nullopt;
    return VfxBytesAt(Copy(), offset, size);
}

FirmwareVersion VfxPackage::GetPackageMainVersion() const { return ReadVfxWord(vfx::kMainVersionWord); }

}  // namespace firmware

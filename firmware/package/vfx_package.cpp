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

// The file's bytes up to its end, at most the size limit plus one (so a file
// that grew past the limit shows); none when it cannot be opened or read.
// O_NONBLOCK: if the name was swapped for a FIFO after the attribute step,
// the open still returns at once and the second look refuses it.
std::optional<std::vector<std::uint8_t>> ReadWhole(const std::string& path, VfxStep& step) {
    const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !IsAcceptable(st)) {
        step = VfxStep::kNotARegularFile;
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > vfx::kMaxFileSize) {
        step = VfxStep::kNotARegularFile;
        return std::nullopt;
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace

VfxCheck VfxPackage::Check(const std::string& path) {
    path_ = path;
    checked_ = false;
    copy_.clear();
    copy_.shrink_to_fit();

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
    std::optional<std::vector<std::uint8_t>> bytes = ReadWhole(path, readFailure);
    if (!bytes) {
        result.failedStep = readFailure;
        return result;
    }
    result = CheckVfxImage(*bytes);
    if (result.Passed()) {
        copy_ = std::move(*bytes);
        checked_ = true;
    }
    return result;
}

bool VfxPackage::CheckVfxFile(const std::string& path) { return Check(path).Passed(); }

std::uint32_t VfxPackage::ReadVfxWord(std::uint64_t index) const {
    return checked_ ? VfxWordAt(copy_, index) : 0;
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
    return VfxBytesAt(copy_, offset, size);
}

FirmwareVersion VfxPackage::GetPackageMainVersion() const { return ReadVfxWord(vfx::kMainVersionWord); }

}  // namespace firmware

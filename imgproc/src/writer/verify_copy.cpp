#include "writer/verify_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "joblang/joblang.h"
#include "platform/root.h"

namespace rasterprep {

namespace {

// Writes all of `bytes`; false on any failure.
bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

VerifyCopy::VerifyCopy()
    : VerifyCopy(qz::OsPath(qz::CommonAppDataDir() + u"\\Kestova\\prndata.dat")) {}

VerifyCopy::VerifyCopy(std::filesystem::path file) : file_(std::move(file)) {}

void VerifyCopy::StartPage() {
    if (started_) return;
    started_ = true;
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);
}

void VerifyCopy::Append(std::span<const std::uint8_t> head, std::span<const std::uint8_t> body) {
    // Created when missing, never its folder; opened at its end.
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        static constexpr std::array<std::uint8_t, joblang::kRecordAlignment> kZeros{};
        const std::size_t length = head.size() + body.size();
        const std::size_t padding = joblang::PaddedSize(length) - length;
        (void)(WriteAll(fd, head.data(), head.size()) && WriteAll(fd, body.data(), body.size()) &&
               WriteAll(fd, kZeros.data(), padding));
    }
    ::close(fd);  // also drops the lock
}

}  // namespace rasterprep

/*
 * Keeps an append-only copy of a page's written pieces in one file. StartPage removes the old file
 * once per object, and each Append then adds one piece padded with zeros. Every error is
 * swallowed, so the copy can be incomplete while the job goes on.
 */
#include "writer/verify_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "joblang/joblang.h"
#include "platform/fileops.h"
#include "platform/private_files.h"
#include "platform/root.h"

namespace rasterprep {

VerifyCopy::VerifyCopy()
    : VerifyCopy(qz::OsPath(qz::CommonAppDataDir() + u"\\Kestova\\prndata.dat")) {}

VerifyCopy::VerifyCopy(std::filesystem::path file) : file_(std::move(file)) {}

void VerifyCopy::StartPage() {
    // Later calls do nothing, so they cannot wipe pieces already appended; a removal error, such
    // as a missing file, is discarded.
    if (started_) return;
    started_ = true;
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);
}

void VerifyCopy::Append(std::span<const std::uint8_t> head, std::span<const std::uint8_t> body) {
    // Created when missing, never its folder; opened at its end, private,
    // never through a link planted in its place.
    const int fd = qz::OpenPrivateFile(file_, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK);
    // If the open fails, this piece is skipped.
    if (fd < 0) return;
    // Non-blocking lock: when another process holds the file, the piece is dropped instead of
    // waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        static constexpr std::array<std::uint8_t, joblang::kRecordAlignment> kZeros{};
        const std::size_t length = head.size() + body.size();
        // For example, with 4-byte alignment a 10-byte piece gets 2 zero bytes. The chained writes
        // stop at the first one that fails.
        const std::size_t padding = joblang::PaddedSize(length) - length;
        (void)(qz::WriteAll(fd, head.data(), head.size()) && qz::WriteAll(fd, body.data(), body.size()) &&
               qz::WriteAll(fd, kZeros.data(), padding));
    }
    ::close(fd);  // also drops the lock
}

}  // namespace rasterprep

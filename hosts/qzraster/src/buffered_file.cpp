/*
 * Writes to a file descriptor through a 64 KiB buffer and remembers the errno of the first
 * failure, after which every later call returns false at once. Write gathers small pieces in the
 * buffer and, once the buffer is flushed, sends a piece of 64 KiB or more straight to the
 * descriptor. AppendFile flushes both files, then copies the source from its start, so its bytes
 * follow everything already written. Close flushes and closes once; the destructor only closes, so
 * bytes still buffered are dropped unless Flush or Close ran first.
 */
#include "buffered_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qzraster {
namespace {
// Size of the read buffer that AppendFile allocates for each copy.
constexpr std::size_t kCopyPiece = std::size_t{1} << 20;
}

BufferedFile::~BufferedFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool BufferedFile::WriteAll(const std::uint8_t* data, std::size_t length) {
    // A write may take fewer bytes than asked, so the loop goes on until all are taken; EINTR
    // retries the same call.
    while (length > 0) {
        const ssize_t n = ::write(fd_, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes 0 bytes sets no errno, so EIO is recorded to keep error_ nonzero.
            error_ = n < 0 ? errno : EIO;
            return false;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool BufferedFile::Flush() {
    if (error_) return false;
    if (buffer_.empty()) return true;
    const bool ok = WriteAll(buffer_.data(), buffer_.size());
    // The buffer is emptied even when the write failed; error_ keeps the failure, so the next call
    // still reports it.
    buffer_.clear();
    return ok;
}

bool BufferedFile::Write(const void* data, std::size_t length) {
    if (error_) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Counted before anything is written, so size() includes buffered bytes and also the bytes of
    // a write that then fails.
    size_ += length;
    if (buffer_.capacity() < kBufferSize) buffer_.reserve(kBufferSize);
    // Example: 60000 bytes buffered plus 8000 more makes 68000, which exceeds 65536, so the buffer
    // goes out first and the 8000 are then buffered.
    if (buffer_.size() + length > kBufferSize && !Flush()) return false;
    // The buffer is empty here, so a large piece is written through directly and stays in order.
    if (length >= kBufferSize) return WriteAll(bytes, length);  // past the buffer
    buffer_.insert(buffer_.end(), bytes, bytes + length);
    return true;
}

bool BufferedFile::WriteZeros(std::size_t count) {
    // Four zeros cover a 4-byte pad, which is at most 3 bytes; larger counts loop.
    static constexpr std::uint8_t kZeros[4] = {};
    while (count > 0) {
        const std::size_t n = std::min(count, sizeof kZeros);
        if (!Write(kZeros, n)) return false;
        count -= n;
    }
    return true;
}

bool BufferedFile::AppendFile(BufferedFile& source) {
    if (!source.Flush()) return false;
    // The source is read back from byte 0, so its descriptor must be open for reading; a seek
    // failure is charged to the source.
    if (::lseek(source.fd_, 0, SEEK_SET) < 0) {
        source.error_ = errno;
        return false;
    }
    if (!Flush()) return false;
    std::vector<std::uint8_t> piece(kCopyPiece);
    for (;;) {
        const ssize_t n = ::read(source.fd_, piece.data(), piece.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            source.error_ = errno;
            return false;
        }
        if (n == 0) return true;
        // WriteAll bypasses Write, so the copied bytes are added to size_ here.
        size_ += static_cast<std::uint64_t>(n);
        if (!WriteAll(piece.data(), static_cast<std::size_t>(n))) return false;
    }
}

bool BufferedFile::Close() {
    // A second Close reports the outcome that was already recorded.
    if (fd_ < 0) return error_ == 0;
    const bool flushed = Flush();
    // A close error is recorded only when nothing failed before it, keeping the first error.
    if (::close(fd_) != 0 && !error_) error_ = errno;
    fd_ = -1;
    return flushed && error_ == 0;
}

}  // namespace qzraster

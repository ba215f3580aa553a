/*
 * Keeps a 64 KiB window [pos_, end_) over the stream. Fill reads only when the window is empty,
 * and PeekInto slides the rest of the window to the front and reads more without taking anything.
 * Only ReadAppend and SkipZeros move pos_ and offset_, and they move them together.
 */
#include "byte_source.h"

#include <algorithm>

namespace jobdump {
namespace {
constexpr std::size_t kBufferSize = 1 << 16;
// A payload is copied in pieces of at most this size, so a corrupt length
// field costs memory only for the bytes that really follow it.
constexpr std::size_t kGrowStep = 1 << 20;
}  // namespace

ByteSource::ByteSource(std::istream& in) : in_(in), buffer_(kBufferSize) {}

bool ByteSource::Fill() {
    if (pos_ < end_) return true;
    // Once a read returns no bytes, the end sticks and the stream is not read again.
    if (atEnd_) return false;
    pos_ = 0;
    end_ = 0;
    in_.read(reinterpret_cast<char*>(buffer_.data()), static_cast<std::streamsize>(buffer_.size()));
    end_ = static_cast<std::size_t>(in_.gcount());
    // A short read only means the end; bad() alone marks a failure, which failed() later reports.
    if (in_.bad()) failed_ = true;
    if (end_ == 0) {
        atEnd_ = true;
        return false;
    }
    return true;
}

int ByteSource::Peek() {
    if (!Fill()) return -1;
    return buffer_[pos_];
}

std::size_t ByteSource::PeekInto(std::span<std::uint8_t> out) {
    if (end_ - pos_ < out.size() && !atEnd_) {
        // Move what is left to the front and top the buffer up behind it.
        std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(pos_),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
        end_ -= pos_;
        pos_ = 0;
        // Keeps reading until the peek is met or a read returns nothing.
        while (end_ < out.size() && !atEnd_) {
            in_.read(reinterpret_cast<char*>(buffer_.data() + end_),
                     static_cast<std::streamsize>(buffer_.size() - end_));
            const auto got = static_cast<std::size_t>(in_.gcount());
            if (in_.bad()) failed_ = true;
            if (got == 0) atEnd_ = true;
            end_ += got;
        }
    }
    const std::size_t n = std::min(out.size(), end_ - pos_);
    std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(pos_), n, out.begin());
    return n;
}

std::size_t ByteSource::ReadAppend(std::uint64_t count, std::vector<std::uint8_t>& out) {
    std::size_t taken = 0;
    while (count > 0 && Fill()) {
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>({count, end_ - pos_, kGrowStep}));
        out.insert(out.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos_),
                   buffer_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
        offset_ += n;
        taken += n;
        count -= n;
    }
    return taken;
}

std::uint64_t ByteSource::SkipZeros(std::uint64_t limit) {
    std::uint64_t taken = 0;
    while (taken < limit && Fill()) {
        const std::size_t avail = static_cast<std::size_t>(
            std::min<std::uint64_t>(end_ - pos_, limit - taken));
        std::size_t n = 0;
        while (n < avail && buffer_[pos_ + n] == 0) ++n;
        pos_ += n;
        offset_ += n;
        taken += n;
        // The non-zero byte stays unread, so the next Peek sees it.
        if (n < avail) break;  // a non-zero byte follows
    }
    return taken;
}

}  // namespace jobdump

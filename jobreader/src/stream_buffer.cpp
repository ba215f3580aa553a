/*
 * Serves a job's bytes from a file or a memory span through one block buffer that Refill loads and
 * Take, ReadByte, ReadStreamBytes and Skip drain. Spans from Take point into that buffer and stay
 * valid only until the next read.
 */
#include "stream_buffer.h"

#include <algorithm>
#include <cstring>

namespace ympreader {

bool StreamBuffer::Refill() {
    // A short block was the last one.
    if (fill_ != kStreamBlockSize) return false;
    // After a short or empty block fill_ is below the block size (an empty one leaves it at 0), so
    // each later call returns at the check above without reading.
    std::size_t got = 0;
    if (file_ != nullptr) {
        got = std::fread(block_.data(), 1, kStreamBlockSize, file_);
    } else {
        got = std::min(kStreamBlockSize, memory_.size() - memoryPosition_);
        if (got > 0) std::memcpy(block_.data(), memory_.data() + memoryPosition_, got);
        memoryPosition_ += got;
    }
    position_ = 0;
    fill_ = got;
    return got > 0;
}

bool StreamBuffer::ReadStreamBytes(std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const std::span<const std::uint8_t> piece = Take(out.size() - done);
        if (piece.empty()) return false;
        std::memcpy(out.data() + done, piece.data(), piece.size());
        done += piece.size();
    }
    return true;
}

bool StreamBuffer::Skip(std::uint64_t n) {
    while (n > 0) {
        const std::size_t want = n < kStreamBlockSize ? static_cast<std::size_t>(n) : kStreamBlockSize;
        const std::span<const std::uint8_t> piece = Take(want);
        if (piece.empty()) return false;
        n -= piece.size();
    }
    return true;
}

std::span<const std::uint8_t> StreamBuffer::Take(std::size_t max) {
    if (position_ == fill_ && !Refill()) return {};
    const std::size_t n = std::min(max, fill_ - position_);
    const std::span<const std::uint8_t> piece(block_.data() + position_, n);
    position_ += n;
    return piece;
}

}  // namespace ympreader

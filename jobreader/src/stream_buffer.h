// The reader's view of a job: 16384-byte blocks read one after the other from
// a file or from memory. A block shorter than 16384 bytes is the last one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace ympreader {

inline constexpr std::size_t kStreamBlockSize = 16384;

class StreamBuffer {
public:
    // Reads from an open file (kept open by the caller) or from memory.
    explicit StreamBuffer(std::FILE* file) : file_(file) {}
    explicit StreamBuffer(std::span<const std::uint8_t> bytes) : memory_(bytes) {}

    // The next byte; false at the end of the data.
    bool ReadByte(std::uint8_t& b) {
        if (position_ == fill_ && !Refill()) return false;
        b = block_[position_++];
        return true;
    }
    // Copies the next out.size() bytes: false when they were not all there
    // (what was there is copied and taken).
    bool ReadStreamBytes(std::span<std::uint8_t> out);
    // Passes over the next n bytes: false when the data end first.
    bool Skip(std::uint64_t n);
    // The bytes at hand, at most `max`, taken from the stream; empty at the
    // end of the data.
    std::span<const std::uint8_t> Take(std::size_t max);

private:
    bool Refill();

    std::FILE* file_ = nullptr;
    std::span<const std::uint8_t> memory_;
    std::size_t memoryPosition_ = 0;
    std::array<std::uint8_t, kStreamBlockSize> block_{};
    // Position and fill start at the block size, so that the first read fills.
    std::size_t position_ = kStreamBlockSize;
    std::size_t fill_ = kStreamBlockSize;
};

}  // namespace ympreader

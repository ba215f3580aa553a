// A buffered, forward-only reader over an input stream that knows the
// offset of the next byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <span>
#include <vector>

namespace jobdump {

class ByteSource {
public:
    explicit ByteSource(std::istream& in);

    // Offset of the next byte from the start of the input.
    std::uint64_t offset() const { return offset_; }

    // The next byte without taking it, or -1 at the end of the input.
    int Peek();

    // Copies up to `out.size()` of the next bytes into `out` without taking
    // them; returns how many there were (fewer only at the end of the input).
    std::size_t PeekInto(std::span<std::uint8_t> out);

    // Takes up to `count` bytes and appends them to `out`; returns how many
    // there were (fewer only at the end of the input).
    std::size_t ReadAppend(std::uint64_t count, std::vector<std::uint8_t>& out);

    // Takes zero bytes while they last, at most `limit` of them; returns how
    // many were taken.
    std::uint64_t SkipZeros(std::uint64_t limit);

    // True when the stream reported an error rather than an end.
    bool failed() const { return failed_; }

private:
    bool Fill();

    std::istream& in_;
    std::vector<std::uint8_t> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::uint64_t offset_ = 0;
    bool atEnd_ = false;
    bool failed_ = false;
};

}  // namespace jobdump

#include "encoder/packbits.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace rasterprep {

namespace {

constexpr std::size_t kMaxRepeatRecord = 127;   // header 0x82
constexpr std::size_t kMaxScanLiteral = 128;    // header 0x7F
constexpr std::size_t kMaxTailLiteral = 127;

// The output side. One header byte is always reserved for the record being
// built (`header_`); `pos_` is where its next data byte goes. Nothing is
// written past index `last_` (= input length), so the output never exceeds
// input length + 1 bytes.
class Packer {
public:
    Packer(std::uint8_t* out, std::size_t inBytes) : out_(out), last_(inBytes) {}

    std::size_t pos() const { return pos_; }
    std::size_t literal() const { return literal_; }

    [[nodiscard]] bool AddLiteral(std::uint8_t b) {
        if (pos_ > last_) return false;
        out_[pos_++] = b;
        ++literal_;
        return true;
    }

    // Up to `count` bytes from p that start no repeat, as the scan's byte
    // steps would add them one by one: a literal run closes at 128 bytes,
    // and the scan stops once the output has reached `limit` (the input
    // length). A step tests the output before it closes a run, so the byte
    // after a close may land at the limit itself. Returns the bytes taken.
    std::size_t AddLiterals(const std::uint8_t* p, std::size_t count, std::size_t limit) {
        std::size_t taken = 0;
        while (taken < count && pos_ < limit) {
            if (literal_ == kMaxScanLiteral) CloseLiteral();
            const std::size_t room = pos_ < limit ? limit - pos_ : 1;
            const std::size_t k = std::min({count - taken, kMaxScanLiteral - literal_, room});
            std::memcpy(out_ + pos_, p + taken, k);
            pos_ += k;
            literal_ += k;
            taken += k;
        }
        return taken;
    }

    // Gives the open literal run its header and reserves the next one.
    void CloseLiteral() {
        out_[header_] = static_cast<std::uint8_t>(literal_ - 1);
        Reserve();
    }

    // One repeat record of 1-127 bytes in the reserved header; a count of 1
    // comes out as header 0, a one-byte literal.
    [[nodiscard]] bool AddRepeat(std::uint8_t b, std::size_t count) {
        if (pos_ > last_) return false;
        out_[header_] = static_cast<std::uint8_t>(1 - static_cast<int>(count));
        out_[pos_++] = b;
        Reserve();
        return true;
    }

    // Packed length: the last literal run is closed; a reserved header that
    // received nothing is not counted.
    std::size_t Finish() {
        if (literal_ == 0) return header_;
        out_[header_] = static_cast<std::uint8_t>(literal_ - 1);
        return pos_;
    }

private:
    void Reserve() {
        header_ = pos_++;
        literal_ = 0;
    }

    std::uint8_t* out_;
    std::size_t last_;
    std::size_t header_ = 0;
    std::size_t pos_ = 1;
    std::size_t literal_ = 0;
};

// Bit j set when bytes j, j + 1 and j + 2 of p are equal, i.e. when a
// repeat starts at j (j = 0..15; reads p[0..17]).
unsigned RepeatStarts(const std::uint8_t* p) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, b), _mm_cmpeq_epi8(b, c))));
}

constexpr std::size_t kScanWidth = 16;  // bytes RepeatStarts tests at once

}  // namespace

std::optional<std::size_t> PackBits(std::span<const std::uint8_t> in, std::uint8_t* out) {
    const std::size_t n = in.size();
    Packer packer(out, n);

    std::size_t i = 0;
    while (i + 2 < n && packer.pos() < n) {
        // Sixteen positions at a time: the bytes before the first that
        // starts a repeat are literals.
        if (i + kScanWidth + 2 <= n) {
            const unsigned starts = RepeatStarts(&in[i]);
            const std::size_t literals =
                starts == 0 ? kScanWidth : static_cast<std::size_t>(std::countr_zero(starts));
            if (literals > 0) {
                i += packer.AddLiterals(&in[i], literals, n);
                continue;
            }
        }
        const std::uint8_t b = in[i];
        if (b == in[i + 1] && b == in[i + 2]) {
            if (packer.literal() > 0) packer.CloseLiteral();
            std::size_t end = i + 3;
            while (end < n && in[end] == b) ++end;
            std::size_t rest = end - i;
            while (rest > kMaxRepeatRecord) {
                if (!packer.AddRepeat(b, kMaxRepeatRecord)) return std::nullopt;
                rest -= kMaxRepeatRecord;
            }
            if (!packer.AddRepeat(b, rest)) return std::nullopt;
            i = end;
        } else {
            if (packer.literal() == kMaxScanLiteral) packer.CloseLiteral();
            if (!packer.AddLiteral(b)) return std::nullopt;
            ++i;
        }
    }

    if (i < n) {
        // Either the scan stopped two bytes short of the end, or the output
        // reached the input's length: then the line is not worth packing.
        if (packer.pos() >= n) return std::nullopt;
        if (packer.literal() > 0 && packer.literal() + (n - i) > kMaxTailLiteral) {
            packer.CloseLiteral();
        }
        for (; i < n; ++i) {
            if (!packer.AddLiteral(in[i])) return std::nullopt;
        }
    }
    return packer.Finish();
}

}  // namespace rasterprep

#include "encoder/packbits.h"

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

}  // namespace

std::optional<std::size_t> PackBits(std::span<const std::uint8_t> in, std::uint8_t* out) {
    const std::size_t n = in.size();
    Packer packer(out, n);

    std::size_t i = 0;
    while (i + 2 < n && packer.pos() < n) {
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

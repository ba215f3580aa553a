// The choke's window of code rows: W = 2 maxRy + 1 rows of one code byte
// per pixel, with zero margins either side, and a ring of row numbers that
// turns by one row per pushed line.
//
// Alongside its codes every row keeps two prefix counts, filled when the row
// is pushed: how many bytes before position i are code 0 (no white) and how
// many have bit 1 set (white under colour). A run of cells is then tested in
// one subtraction. The counts stay valid for the row's life, because the
// only codes ever changed afterwards (2 -> 130, 1 -> 129) keep both
// properties.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rasterprep {

// Codes of a pixel in the window.
namespace cut_code {
inline constexpr std::uint8_t kNoWhite = 0;
inline constexpr std::uint8_t kWhiteOnly = 1;         // white, no colour ink
inline constexpr std::uint8_t kWhiteUnderColour = 2;  // white under colour ink
inline constexpr std::uint8_t kLowered = 0x81;        // a code 1 given the edge white
inline constexpr std::uint8_t kRemoved = 0x82;        // a code 2 whose white was removed
inline constexpr std::uint8_t kColourBit = 2;         // set exactly for 2 and 130
}  // namespace cut_code

class CutWhiteRows {
public:
    // Radii below 0 count as 0. Throws std::bad_alloc when the window cannot
    // be held.
    CutWhiteRows(std::int32_t width, std::int32_t maxRx, std::int32_t maxRy);

    std::int32_t size() const { return size_; }      // W
    std::int32_t stride() const { return stride_; }  // bytes per row
    // Byte offset of pixel 0 in a row: maxRx, but at least 1, so that the
    // code left of pixel 0 is always a zero margin byte.
    std::int32_t left() const { return left_; }

    // The row number at ring position `position` (W - 1 newest, 0 oldest).
    std::int32_t RowAt(std::int32_t position) const {
        return ring_[static_cast<std::size_t>(position)];
    }

    // Turns the ring by one row and clears the row that became the newest;
    // returns its codes (pixel x at byte left() + x).
    std::uint8_t* Turn();
    // Fills the prefix counts of the newest row from its codes.
    void CountNewest();

    std::uint8_t* Codes(std::int32_t row) { return codes_.data() + RowOffset(row); }
    const std::uint8_t* Codes(std::int32_t row) const { return codes_.data() + RowOffset(row); }
    // stride() + 1 counts: entry i counts the bytes before byte i.
    const std::int32_t* NoWhiteCounts(std::int32_t row) const {
        return noWhite_.data() + CountOffset(row);
    }
    const std::int32_t* ColourCounts(std::int32_t row) const {
        return colour_.data() + CountOffset(row);
    }

private:
    std::size_t RowOffset(std::int32_t row) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(stride_);
    }
    std::size_t CountOffset(std::int32_t row) const {
        return static_cast<std::size_t>(row) * (static_cast<std::size_t>(stride_) + 1);
    }

    std::int32_t size_ = 1;
    std::int32_t stride_ = 0;
    std::int32_t left_ = 1;
    std::vector<std::uint8_t> codes_;
    std::vector<std::int32_t> ring_;
    std::vector<std::int32_t> noWhite_;
    std::vector<std::int32_t> colour_;
};

}  // namespace rasterprep

// A page of white and colour for choke tests: the brute-force reference of
// the choke, and a driver that runs the incremental choke over the page as
// the engine does.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "imgproc/rasterprep.h"

namespace rasterprep::testing {

// One colour plane and the white plane per line; blank lines carry nothing.
struct ChokePage {
    std::int32_t width = 0;
    std::vector<std::vector<std::uint16_t>> colour;  // by line
    std::vector<std::vector<std::uint16_t>> white;   // by line
    std::vector<bool> blank;                         // by line

    ChokePage(std::int32_t width, std::int32_t lines);
    std::int32_t lines() const { return static_cast<std::int32_t>(white.size()); }
    // Pixel with white w and colour c (0: none).
    void Set(std::int32_t x, std::int32_t y, std::uint16_t w, std::uint16_t c);
};

// Settings with the four radii, the edge white and the margin flag.
YMWhiteParam ChokeSettings(std::int32_t rx1, std::int32_t ry1, std::int32_t rx2, std::int32_t ry2,
                           std::int32_t edgeWhite = 30000, bool margin = false);

// The choked white of every line, straight from the definition: a pixel
// with white under colour loses it when a cell of ellipse 1 (centre aside)
// has no white; a white-only pixel is lowered to the edge white when a cell
// of ellipse 2 has white under colour. Outside the page and on blank lines
// there is no white.
std::vector<std::vector<std::uint16_t>> ReferenceChoke(const ChokePage& page, const YMWhiteParam& white);

// The production choke over the page, driven as the engine drives it: push,
// cut the line pushed maxRy pushes earlier, then maxRy blank pushes. The
// white of every line afterwards (blank lines as they went in).
std::vector<std::vector<std::uint16_t>> RunChoke(const ChokePage& page, const YMWhiteParam& white);

// Random pages: independent pixels, or rectangles of white-only and
// coloured white over a partly white ground; about one line in seven blank.
ChokePage NoisePage(std::int32_t width, std::int32_t lines, std::mt19937& rng);
ChokePage RectanglePage(std::int32_t width, std::int32_t lines, std::mt19937& rng);

}  // namespace rasterprep::testing

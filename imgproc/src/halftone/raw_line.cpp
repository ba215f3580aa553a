/*
 * Turns one raw line of four-byte pixels into the channel levels of an engine line. PlaceRawPixels
 * inverts and scales each byte into its channel line and keeps only the pixels that land on the
 * line. ConvertRawLine picks the 16-bit or 12-bit scale from the converter's raw-calibration flag;
 * in the 12-bit case it wraps the lines in a LineRecord for the converter's curves. The slot
 * lookups give a pointer into a calibration set only when IsUsableCalibration accepts it.
 */
#include "halftone/raw_line.h"

#include <algorithm>

#include "halftone/halftone_type.h"

namespace rasterprep {

namespace {

constexpr std::int32_t kRawPixelBytes = 4;
// Line of each raw byte: cyan, magenta, yellow, black.
constexpr std::int32_t kRawByteChannel[kRawPixelBytes] = {2, 3, 1, 0};

}  // namespace

void PlaceRawPixels(const std::uint8_t* pixels, std::uint16_t* const* lines,
                    std::int32_t pixelCount, std::int32_t lineWidth, std::int32_t offset,
                    bool twelveBit) {
    // Byte 0 (full ink) gives 255 x 256 = 65280 on the 16-bit scale, or 255 x 16 = 4080 on the
    // 12-bit one; byte 255 gives 0 on both.
    const std::uint32_t scale = twelveBit ? 16 : 256;
    // Only the pixels that land on the line: offset + i in 0..lineWidth-1.
    const std::int64_t begin = std::max<std::int64_t>(0, -std::int64_t{offset});
    // Example: offset -2, 10 pixels and line width 6 give begin 2 and end 8, so pixels 2..7 land
    // at indices 0..5.
    const std::int64_t end = std::min<std::int64_t>(pixelCount, std::int64_t{lineWidth} - offset);
    for (std::int64_t i = begin; i < end; ++i) {
        const std::uint8_t* pixel = pixels + i * kRawPixelBytes;
        const std::int64_t at = offset + i;
        for (std::int32_t b = 0; b < kRawPixelBytes; ++b) {
            lines[kRawByteChannel[b]][at] = static_cast<std::uint16_t>((255u - pixel[b]) * scale);
        }
    }
}

std::int32_t ConvertRawLine(ColourConverter& converter, std::int32_t planes, std::int32_t channels,
                            const std::uint8_t* pixels, std::uint16_t* const* lines,
                            std::int32_t pixelCount, std::int32_t lineWidth, std::int32_t offset) {
    // A null pixel pointer is accepted only when there are no pixels to place.
    if (lines == nullptr || (pixels == nullptr && pixelCount > 0)) return kErrHalftoneNoLines;
    const bool calibrate = converter.RawCalibrate() != 0;
    PlaceRawPixels(pixels, lines, pixelCount, lineWidth, offset, calibrate);
    if (!calibrate) return 0;
    // The curve pass reads the lines through a record; it only maps them.
    LineRecord line{};
    line.planes = planes;
    line.channels = channels;
    line.samples = lineWidth;
    line.wide = 1;
    line.lines16 = const_cast<std::uint16_t**>(lines);
    return converter.ApplyCalibration(line, lineWidth);
}

const std::uint16_t* CalibrationWhiteCurve(const YMCalibration* set) {
    return IsUsableCalibration(set) ? set->slots[kCalibrationWhiteSlot].data() : nullptr;
}

const std::uint16_t* CalibrationSlot7(const YMCalibration* set) {
    return IsUsableCalibration(set) ? set->slots[7].data() : nullptr;
}

}  // namespace rasterprep

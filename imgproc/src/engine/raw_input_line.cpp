// Raw input: one line of the raw file through the working line, the
// halftone engine and the output line to the encoder.
#include <algorithm>

#include "engine/ym_engine.h"
#include "imgproc/rasterprep_codes.h"

namespace rasterprep {

namespace {

// A raw pixel is four bytes; only these are converted, whatever the file's
// line holds beyond them.
constexpr std::int32_t kRawPixelBytes = 4;

void ClearLine(LineRecord& line) {
    for (std::int32_t p = 0; p < line.planes; ++p) {
        std::fill_n(line.lines16[p], line.samples, std::uint16_t{0});
    }
    line.blank = 0;
    line.leadIn = 0;
}

// Where the raw line lands on the engine line: centred, and cropped about
// the centre when it is wider.
struct Placement {
    std::int32_t firstPixel;   // first raw pixel converted
    std::int32_t pixelCount;
    std::int32_t offset;       // engine sample of that pixel
};

Placement Place(std::int32_t rawWidth, std::int32_t engineWidth) {
    if (rawWidth <= engineWidth) return {0, rawWidth, (engineWidth - rawWidth) / 2};
    return {(rawWidth - engineWidth) / 2, engineWidth, 0};
}

}  // namespace

std::int32_t YMEngine::RawLine(const std::uint8_t* pixels, std::int32_t width,
                               PlaneEncoder& encoder, std::int32_t altFlag) {
    LineRecord* working = WorkingLine();
    if (!halftone_ || working == nullptr || !outputLine_ || outputLine_->size() < 1) {
        return kErrRawNoEngine;
    }
    if (!converter_) return kErrRawNoConverter;
    LineRecord& output = (*outputLine_)[0];

    ClearLine(*working);
    if (pixels != nullptr) {
        const Placement at = Place(width, engineWidth_);
        const std::int32_t code = halftone_->ConvertRawLine(
            *converter_, pixels + static_cast<std::size_t>(at.firstPixel) * kRawPixelBytes,
            working->lines16, at.pixelCount, engineWidth_, at.offset);
        if (code < 0) return code;
    } else {
        working->blank = 1;
    }
    const std::int32_t code = halftone_->Line(*working, output, 0, planes_ - 1);
    if (code < 0) return code;
    return encoder.EncodeLine(output, altFlag);
}

}  // namespace rasterprep

// YMSeparateLine: the lookup (or binary) separation, the extra inks, and the
// plain tail of jobs without white.
#include "converter/separate_line.h"

#include <algorithm>
#include <cstring>

#include "converter/line_mask.h"
#include "converter/white_pipeline.h"
#include "imgproc/rasterprep_codes.h"
#include "lut/lut_lookup.h"

namespace rasterprep {

namespace {

constexpr std::uint16_t kFull12 = 4080;
constexpr int kBinaryThreshold = 128;
constexpr int kExtraPlaneA = 4;
constexpr int kExtraPlaneB = 5;
constexpr int kExtraInkScale = 16;  // 8-bit extra-ink byte to the 12-bit scale

// The handle itself; its table is the lookup's to check (binary mode does
// not read it).
bool HandlePresent(const YMColorLutHandle* lut) {
    return lut != nullptr && lut != InvalidLutHandle();
}

// The line record has the planes, samples and pixel range the converter
// writes, and every pointer it reads.
bool LineFits(const YMColorConverter* converter, const YMColorLutHandle* lut,
              const std::uint8_t* rgb, int count, const LineRecord& line, int start, bool binary) {
    if (!IsUsableColorConverter(converter)) return false;
    const int n = converter->channels;
    const int whitePlanes = lut->white != 0 ? 1 : 0;
    if (line.lines16 == nullptr || line.channels != n || n < 1 || line.planes < n + whitePlanes) {
        return false;
    }
    if (!binary && IsUsableLut(lut->table.get()) && lut->table->channels > line.planes) {
        return false;
    }
    for (int p = 0; p < line.planes; ++p) {
        if (line.lines16[p] == nullptr) return false;
    }
    if (count < 0 || start < 0 || std::int64_t{start} + count > line.samples) return false;
    return count == 0 || rgb != nullptr;
}

// Clears every plane over its samples, except planes 0 .. filled - 1 over
// the pixel range, which the lookup is about to write whole.
void ClearPlanes(LineRecord& line, int filled, int start, int count) {
    const std::size_t samples = static_cast<std::size_t>(std::max(line.samples, 0));
    const auto begin = static_cast<std::size_t>(start);
    const auto end = begin + static_cast<std::size_t>(count);
    for (int p = 0; p < line.planes; ++p) {
        std::uint16_t* plane = line.lines16[p];
        if (p < filled) {
            std::memset(plane, 0, begin * sizeof(std::uint16_t));
            std::memset(plane + end, 0, (samples - end) * sizeof(std::uint16_t));
        } else {
            std::memset(plane, 0, samples * sizeof(std::uint16_t));
        }
    }
}

// The planes the lookup writes over the whole pixel range: the table's
// channels for the plain and the white lookup (LineFits has checked that
// the line has them, and a usable table cannot fail them); none otherwise.
int PlanesTheLookupFills(const YMColorLutHandle& lut, bool binary) {
    const YMColorLut* table = lut.table.get();
    if (binary || !IsUsableLut(table)) return 0;
    if (lut.white == 0 && lut.blackOnly != 0) return 0;  // the grey lookup
    return table->channels;
}

void AddExtraInks(const std::uint8_t* extra, int count, LineRecord& line, int start) {
    std::uint16_t* a = line.lines16[kExtraPlaneA];
    std::uint16_t* b = line.lines16[kExtraPlaneB];
    for (int i = 0; i < count; ++i) {
        const std::ptrdiff_t x = static_cast<std::ptrdiff_t>(start) + i;
        a[x] = static_cast<std::uint16_t>(extra[2 * i] * kExtraInkScale);
        b[x] = static_cast<std::uint16_t>(extra[2 * i + 1] * kExtraInkScale);
    }
}

std::int32_t PlainTail(const std::uint8_t* mask, int count, LineRecord& line, int start,
                       bool binary, YMColorConverter& converter) {
    const std::int32_t code =
        YMApplyCalibration(converter.calibration.get(), line.lines16, count, start);
    if (code < 0) return code;
    if (mask != nullptr) MaskColourPlanes(mask, line.lines16, converter.channels, count, start);
    if (binary) return 0;
    return YMApplyInkLimit(converter.inkLimit.get(), line.lines16, line.samples);
}

}  // namespace

void SeparateBinary(const std::uint8_t* rgb, int count, LineRecord& line, int start, bool white) {
    const auto level = [](int v) { return v < kBinaryThreshold ? std::uint16_t{0} : kFull12; };
    std::uint16_t* const* lines = line.lines16;
    std::uint16_t* whitePlane = white ? lines[line.planes - 1] : nullptr;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* p = rgb + 3 * static_cast<std::ptrdiff_t>(i);
        int cyan = 255 - p[0];
        int magenta = 255 - p[1];
        int yellow = 255 - p[2];
        const int black = std::min({cyan, magenta, yellow});
        cyan -= black;
        magenta -= black;
        yellow -= black;
        const std::ptrdiff_t x = static_cast<std::ptrdiff_t>(start) + i;
        lines[0][x] = level(black);
        lines[1][x] = level(yellow);
        lines[2][x] = level(cyan);
        lines[3][x] = level(magenta);
        if (whitePlane != nullptr) whitePlane[x] = black < kBinaryThreshold ? kFull12 : 0;
    }
}

std::int32_t YMSeparateLine(const YMColorLutHandle* lut, const std::uint8_t* rgb,
                            const std::uint8_t* mask, const std::uint8_t* extra, int count,
                            LineRecord& line, int start, int binaryMode,
                            YMColorConverter* converter, int slice) {
    if (!HandlePresent(lut)) return kErrLutHandleMissing;
    const bool binary = binaryMode != 0;
    if (!LineFits(converter, lut, rgb, count, line, start, binary)) return kErrConverterMissing;
    ClearPlanes(line, PlanesTheLookupFills(*lut, binary), start, count);

    if (!binary) {
        const std::int32_t code = YMLutLookup(lut, rgb, line.lines16, count, start);
        if (code < 0) return code;
    } else {
        if (line.channels < 4) return kErrConverterMissing;
        SeparateBinary(rgb, count, line, start, lut->white != 0);
    }
    if (extra != nullptr && line.channels > kExtraPlaneB) AddExtraInks(extra, count, line, start);

    if (lut->white != 0) {
        return YMSeparateLineWhite(rgb, mask, count, line, start, binaryMode, converter, slice);
    }
    return PlainTail(mask, count, line, start, binary, *converter);
}

}  // namespace rasterprep

/*
 * Reads an adjustment curve file in three steps. It opens the file, reads a fixed-size header and
 * checks it against the format's text, version and optional second number, and then reads one
 * fixed-size block per curve straight into the caller's span. Each failure returns the matching
 * code from the format, so one reader serves several file kinds.
 */
#include "lut/adjustment_file.h"

#include <cstring>

#include "colourfiles/data_file.h"
#include "colourfiles/header_check.h"
#include "imgproc/colour_file_layout.h"

namespace rasterprep {

std::int32_t ReadAdjustmentCurves(std::string_view path, const AdjustmentFileFormat& format,
                                  std::span<ToneCurve> curves) {
    // The UniqueFile closes the file on every return.
    const colourfile::UniqueFile file = colourfile::OpenForReading(path);
    if (!file) return format.openError;

    unsigned char bytes[colourfile::kHeaderSize];
    if (colourfile::ReadUpTo(file.get(), bytes, sizeof bytes) < sizeof bytes) return format.headerError;
    colourfile::ColourFileHeader header;
    // Copying the bytes into the struct avoids reading the byte array through a header type.
    std::memcpy(&header, bytes, sizeof header);
    if (!colourfile::HeaderTextIs(header.text, format.text) || header.versionOrKind != format.version ||
        (format.second && header.second != *format.second)) {
        return format.headerError;
    }
    // Exactly as many curves are read as the span holds, and anything after them in the file is
    // ignored. An empty span reads only the header.
    for (ToneCurve& curve : curves) {
        // The entries are little-endian uint16, as the host (see the layout).
        if (colourfile::ReadUpTo(file.get(), curve.data(), colourfile::kCurveBlockSize) <
            colourfile::kCurveBlockSize) {
            return format.curveError;
        }
    }
    return 0;
}

}  // namespace rasterprep

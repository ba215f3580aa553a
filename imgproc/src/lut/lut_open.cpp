// Loading the lookup table from its file, folding in the colour adjustments,
// and freeing it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "colourfiles/data_file.h"
#include "colourfiles/header_check.h"
#include "imgproc/colour_file_layout.h"
#include "lut/color_lut.h"
#include "lut/foldins.h"
#include "records/ink_kinds.h"

namespace rasterprep {

namespace {

constexpr std::uint16_t kFullInk = 4080;
// Saturation levels outside 0..40 make OpenYMColorLut fail with kErrLutSaturation.
constexpr int kMaxSaturationLevel = 40;

// The header kind the file must carry is the extra-ink kind when the job has extra channels, else
// the colour kind, plus one when white is used. For example, white without extra ink expects
// kLutKindColour + 1.
std::int32_t ExpectedKind(const YMPrintParam& print, const YMJobParam& job) {
    const std::int32_t kind = HasExtraChannels(job.extraInk) ? colourfile::kLutKindExtra
                                                            : colourfile::kLutKindColour;
    return kind + (print.white.whiteUsed != 0 ? 1 : 0);
}

// Needs table.channels set beforehand, because the grid is sized from it. The codes come in this
// order: open failure, then a short or mismatched header, then allocation failure, then a short
// grid.
std::int32_t ReadLutFile(const char* path, std::int32_t kind, YMColorLut& table) {
    colourfile::UniqueFile file = colourfile::OpenForReading(colourfile::BoundedPath(path));
    if (!file) return kErrLutOpen;

    unsigned char bytes[colourfile::kHeaderSize];
    // A file shorter than the header counts as a header error, not as a short read.
    if (colourfile::ReadUpTo(file.get(), bytes, sizeof bytes) < sizeof bytes) return kErrLutHeader;
    colourfile::ColourFileHeader header;
    std::memcpy(&header, bytes, sizeof header);
    // Both the text and the kind must match, so a table made for another white or extra-ink setup
    // is refused.
    if (!colourfile::HeaderTextIs(header.text, colourfile::kLutText) ||
        header.versionOrKind != kind) {
        return kErrLutHeader;
    }

    const std::size_t values = static_cast<std::size_t>(table.channels) * colourfile::kGridPoints;
    table.grid.reset(new (std::nothrow) std::uint16_t[values]);
    if (!table.grid) return kErrLutAlloc;
    if (colourfile::ReadUpTo(file.get(), table.grid.get(), values * sizeof(std::uint16_t)) <
        values * sizeof(std::uint16_t)) {
        return kErrLutShort;
    }
    // The values are ink amounts up to full ink; anything above it is held
    // there, so that no later table (the calibration curves) is read past
    // its end.
    std::uint16_t* grid = table.grid.get();
    std::transform(grid, grid + values, grid,
                   [](std::uint16_t v) { return std::min(v, kFullInk); });
    return 0;
}

// The colour adjustments, in order: contrast, saturation, brightness.
std::int32_t FoldInAdjustments(const YMPrintParam& print, YMColorLut& table) {
    if (print.contrast != 0) {
        int error = 0;
        const std::unique_ptr<ToneCurve> curve =
            ReadYMImproveFile(print.improvePath, print.contrast, &error);
        // A null curve passes on a negative error code; a null curve with any other error value is
        // reported as an allocation failure.
        if (!curve) return error < 0 ? error : kErrLutAlloc;
        if (const std::int32_t rc = ApplyYMContrast(&table, *curve); rc != 0) return rc;
    }
    if (print.saturation != 0) {
        ToneCurve curve{};
        if (const std::int32_t rc = ReadYMChromaFile(curve, print.saturation); rc != 0) return rc;
        // doubleSaturation, which is set when white is used with blackOff, selects the variant
        // whose result is checked; the single pass returns nothing.
        if (table.doubleSaturation != 0) {
            const std::int32_t rc = ApplyYMSaturationTwice(table.grid.get(), curve, table.channels);
            if (rc != 0) return rc;
        } else {
            ApplyYMSaturation(table.grid.get(), curve, table.channels);
        }
    }
    if (print.brightness != 0) {
        if (const std::int32_t rc = ApplyYMBrightness(&table, print.brightness); rc != 0) return rc;
    }
    return 0;
}

}  // namespace

// The all-ones address is the failure value. OpenYMColorLut returns it instead of null on every
// error, so callers test handles with IsUsableLutHandle.
YMColorLutHandle* InvalidLutHandle() {
    return reinterpret_cast<YMColorLutHandle*>(~std::uintptr_t{0});
}

bool IsUsableLutHandle(const YMColorLutHandle* handle) {
    return handle != nullptr && handle != InvalidLutHandle() && IsUsableLut(handle->table.get());
}

// The all-ones pointer is refused just like null, and a table also needs a grid and
// 1..kLutMaxChannels channels.
bool IsUsableLut(const YMColorLut* table) {
    return table != nullptr && reinterpret_cast<std::uintptr_t>(table) != ~std::uintptr_t{0} &&
           table->grid != nullptr && table->channels >= 1 && table->channels <= kLutMaxChannels;
}

// On any failure the unique_ptr frees the partly built handle, and the failure value is returned
// with the code in *error. On success the caller owns the handle and releases it through
// CloseYMColorLut.
YMColorLutHandle* OpenYMColorLut(const YMPrintParam& print, const YMJobParam& job, int n,
                                 int* error) {
    int ignored = 0;
    // error may be null, in which case codes go to a local and are lost.
    int& code = error != nullptr ? *error : ignored;
    code = 0;
    // The channel count is checked before anything is allocated.
    if (n < 1 || n > kLutMaxChannels) {
        code = kErrLutAlloc;
        return InvalidLutHandle();
    }
    std::unique_ptr<YMColorLutHandle> handle(new (std::nothrow) YMColorLutHandle());
    if (!handle) {
        code = kErrLutAlloc;
        return InvalidLutHandle();
    }
    handle->white = print.white.whiteUsed;
    // An inkSelect of 3 marks a black-only job, which YMLutLookup serves with the grey lookup
    // unless white is in use.
    handle->blackOnly = job.inkSelect == 3 ? 1 : 0;
    handle->table.reset(new (std::nothrow) YMColorLut());
    if (!handle->table) {
        code = kErrLutAlloc;
        return InvalidLutHandle();
    }
    YMColorLut& table = *handle->table;
    table.channels = n;
    table.doubleSaturation = (print.white.whiteUsed != 0 && print.blackOff != 0) ? 1 : 0;

    // The saturation level is checked before any file is read.
    if (print.saturation < 0 || print.saturation > kMaxSaturationLevel) {
        code = kErrLutSaturation;
        return InvalidLutHandle();
    }
    // The file is read only after channels holds n, since that count sizes the grid.
    std::int32_t rc = ReadLutFile(print.lutPath, ExpectedKind(print, job), table);
    if (rc == 0) rc = FoldInAdjustments(print, table);
    if (rc != 0) {
        code = rc;
        return InvalidLutHandle();
    }
    return handle.release();
}

// Null and the failure value give kErrLutClose; deleting the handle also frees the table it owns.
std::int32_t CloseYMColorLut(YMColorLutHandle* handle) {
    if (handle == nullptr || handle == InvalidLutHandle()) return kErrLutClose;
    delete handle;
    return 0;
}

}  // namespace rasterprep

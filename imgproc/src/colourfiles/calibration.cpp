// Building the calibration set from a calibration file and the gamma file,
// and applying it to separated lines.
#include "colourfiles/calibration.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "colourfiles/data_file.h"
#include "colourfiles/gamma_file.h"
#include "colourfiles/header_check.h"
#include "colourfiles/tone_curves.h"
#include "envhelpers/envhelpers.h"
#include "imgproc/colour_file_layout.h"
#include "imgproc/rasterprep_codes.h"

namespace rasterprep {

namespace {

// The file holds the ink curves as cyan, magenta, yellow, black, extra 1,
// extra 2; the set holds them in plane order.
constexpr std::array<int, kCalibrationMaxInks> kSlotOfFileCurve = {2, 3, 1, 0, 4, 5};

// Everything read from the file before it is turned into the set.
struct RawCalibration {
    // Indexed by slot, not by file order; ReadCalibrationFile places each file curve through
    // kSlotOfFileCurve.
    std::array<RawCurve, kCalibrationMaxInks> inks{};  // by slot
    // Filled only for a white job; otherwise left zeroed and not read.
    std::array<RawCurve, colourfile::kWhiteCurveCount> white{};
};

// Reads the header and then n ink blocks into raw, returning 0 or the first error code met; the
// white blocks follow the ink blocks and are read only when white is set. A block shorter than
// kCurveBlockSize fails the read, and bytes after the last expected block are not looked at.
std::int32_t ReadCalibrationFile(const char* path, int n, bool white, RawCalibration& raw) {
    colourfile::UniqueFile file = colourfile::OpenForReading(colourfile::BoundedPath(path));
    if (!file) return kErrCalibrationOpen;

    unsigned char bytes[colourfile::kHeaderSize];
    if (colourfile::ReadUpTo(file.get(), bytes, sizeof bytes) < sizeof bytes) {
        return kErrCalibrationHeader;
    }
    colourfile::ColourFileHeader header;
    std::memcpy(&header, bytes, sizeof header);
    // The expected version depends on white, so a colour-only file offered to a white job fails as
    // a header error.
    const std::int32_t version =
        white ? colourfile::kCalibrationVersionWhite : colourfile::kCalibrationVersionColour;
    if (!colourfile::HeaderTextIs(header.text, colourfile::kCalibrationText) ||
        header.versionOrKind != version || header.second != colourfile::kCalibrationSecond) {
        return kErrCalibrationHeader;
    }

    for (int i = 0; i < n; ++i) {
        // File curve i lands in slot kSlotOfFileCurve[i]: the first curve in the file (cyan) goes
        // to slot 2, and the fourth (black) goes to slot 0.
        RawCurve& curve = raw.inks[kSlotOfFileCurve[i]];
        if (colourfile::ReadUpTo(file.get(), curve.data(), colourfile::kCurveBlockSize) <
            colourfile::kCurveBlockSize) {
            return kErrCalibrationContent;
        }
    }
    if (white) {
        for (RawCurve& curve : raw.white) {
            if (colourfile::ReadUpTo(file.get(), curve.data(), colourfile::kCurveBlockSize) <
                colourfile::kCurveBlockSize) {
                return kErrCalibrationContent;
            }
        }
    }
    return 0;
}

// Lets the set be held by a unique_ptr while it is built, so every early return frees it.
struct CalibrationDeleter {
    void operator()(YMCalibration* set) const { delete set; }
};

}  // namespace

// Every failing open returns this all-bits-set pointer; IsUsableCalibration and FreeYMCalibration
// treat it like null.
YMCalibration* InvalidCalibration() {
    return reinterpret_cast<YMCalibration*>(~std::uintptr_t{0});
}

bool IsUsableCalibration(const YMCalibration* set) {
    return set != nullptr && set != InvalidCalibration();
}

YMCalibration* OpenYMCalibration(const char* path, int n, const int balance[6], int white,
                                 int whiteLevel, std::uint16_t whiteFloor, int codeIs1,
                                 int noFloor, int* error) {
    int ignored = 0;
    // Writes go to *error when it is given and to a local otherwise, so the body sets code without
    // null checks.
    int& code = error != nullptr ? *error : ignored;
    code = 0;
    if (n < 1 || n > kCalibrationMaxInks) {
        code = kErrCalibrationAlloc;
        return InvalidCalibration();
    }
    std::unique_ptr<YMCalibration, CalibrationDeleter> set(new (std::nothrow) YMCalibration());
    auto raw = std::unique_ptr<RawCalibration>(new (std::nothrow) RawCalibration());
    if (!set || !raw) {
        code = kErrCalibrationAlloc;
        return InvalidCalibration();
    }
    set->channels = n;

    // The calibration file is read before the gamma file, so a bad calibration file reports its
    // own error even when the gamma file is also bad.
    if (const std::int32_t rc = ReadCalibrationFile(path, n, white != 0, *raw); rc != 0) {
        code = rc;
        return InvalidCalibration();
    }

    GammaTable gamma{};
    if (const std::int32_t rc = ReadGammaFile(envhelpers::GetDriverDirA() + std::string(kGammaFileName), gamma);
        rc != 0) {
        code = rc;
        return InvalidCalibration();
    }
    for (int slot = 0; slot < n; ++slot) {
        const int b = balance != nullptr ? balance[slot] : 0;
        ApplyGammaToCurve(raw->inks[slot], gamma[GammaLineOfBalance(b)]);
        ExpandCurve(raw->inks[slot], set->slots[slot]);
    }

    if (white != 0) {
        ExpandedCurve& whiteCurve = set->slots[kCalibrationWhiteSlot];
        ExpandCurve(BlendWhiteCurves(raw->white, whiteLevel), whiteCurve);
        // The floor is applied before normalising, and only when codeIs1 and noFloor are both
        // zero.
        if (codeIs1 == 0 && noFloor == 0) ApplyWhiteFloor(whiteCurve, whiteFloor);
        NormaliseWhiteCurve(whiteCurve);
    }
    return set.release();
}

void FreeYMCalibration(YMCalibration* set) {
    if (IsUsableCalibration(set)) delete set;
}

std::int32_t YMApplyCalibration(const YMCalibration* set, std::uint16_t* const lines[], int count,
                                int start) {
    if (!IsUsableCalibration(set) || lines == nullptr || start < 0) {
        return kErrCalibrationMissing;
    }
    // Clamping keeps the loops within the six ink slots, whatever the stored count holds.
    const int channels = std::clamp(set->channels, 0, kCalibrationMaxInks);
    // Every needed line is checked before any is changed, so one missing line leaves all lines as
    // they were.
    for (int c = 0; c < channels; ++c) {
        if (lines[c] == nullptr) return kErrCalibrationMissing;
    }
    for (int c = 0; c < channels; ++c) {
        const std::uint16_t* curve = set->slots[c].data();
        std::uint16_t* line = lines[c] + start;
        // A count of zero or less changes nothing; a value of 5000 reads entry 4080.
        for (int i = 0; i < count; ++i) {
            // Lookup values above full ink read the last entry.
            line[i] = curve[std::min(line[i], kFullInk12)];
        }
    }
    return 0;
}

}  // namespace rasterprep

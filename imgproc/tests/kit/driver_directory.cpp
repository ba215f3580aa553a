#include "kit/driver_directory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "colourfile_fixtures/colourfile_fixtures.h"
#include "encoder/ink_curve_files.h"
#include "imgproc/colour_file_layout.h"
#include "whitetable_fixtures/white_table_fixtures.h"

namespace rasterprep::kit {

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 3> kAutoSettingFiles{
    "QZK8n_HR.yma", "QZK8n_HR_WCMYK.yma", "QZK8n_HR_W.yma"};

// Colour only: version 6, the four ink curves; lookup table of kind 2 with
// the planes black, yellow, cyan, magenta.
constexpr std::string_view kColourCalibration = "QZK8nC_HR_SP.ymc";
constexpr std::string_view kColourLut = "QZK8nN_HR_CO.ymr";
// With white: version 10, the four ink curves and the five white curves
// (1200 and 1800 dpi lines, and ink-set code 3); lookup tables of kind 3
// with the white plane after the colour planes.
constexpr std::array<std::string_view, 3> kWhiteCalibrations{
    "QZK8nN_HR_WCMYK.ymc", "QZK8nN_HR09_WCMYK.ymc", "QZK8nN_HR_WCMY_OFF.ymc"};
constexpr std::array<std::string_view, 2> kWhiteLuts{"QZK8nN_HR_WCMYK.ymr",
                                                     "QZK8nN_HR_WCMY_OFF.ymr"};

constexpr int kColourInks = 4;
constexpr int kWhiteCurves = 5;

// Channel c of grid point (kR, kG, kB) of the tables, in the plane order
// black, yellow, cyan, magenta, white, built on the grid-affine values:
//   - yellow, cyan and magenta: those of blue, red and green at the opposite
//     point (16 - k on every axis), so each grows as its input falls and
//     paper white, the last grid point, takes none;
//   - black: only where every channel lies below grid point 8 (input 128),
//     60 d^2 for the distance d to it, up to 3840 at black;
//   - white: that of the sum at the point itself, following the lightness.
// Black in mid tones and white in dark ones are sparse dots, so their plane
// lines hold runs of blank bytes that compress.
std::uint16_t TableValue(int c, int kR, int kG, int kB) {
    constexpr int kLast = 16;
    constexpr int kRed = 0, kGreen = 1, kBlue = 2, kSum = 3;
    switch (c) {
        case 0: {
            const int d = std::max(0, 8 - std::max({kR, kG, kB}));
            return static_cast<std::uint16_t>(60 * d * d);
        }
        case 1: return fixtures::GridAffineValue(kBlue, kLast - kR, kLast - kG, kLast - kB);
        case 2: return fixtures::GridAffineValue(kRed, kLast - kR, kLast - kG, kLast - kB);
        case 3: return fixtures::GridAffineValue(kGreen, kLast - kR, kLast - kG, kLast - kB);
        default: return fixtures::GridAffineValue(kSum, kR, kG, kB);
    }
}

// A complete table of `n` channels (4, or 5 with white), red slowest.
std::vector<std::uint16_t> Table(int n) {
    std::vector<std::uint16_t> grid;
    grid.reserve(static_cast<std::size_t>(n) * colourfile::kGridPoints);
    for (int r = 0; r < 17; ++r) {
        for (int g = 0; g < 17; ++g) {
            for (int b = 0; b < 17; ++b) {
                for (int c = 0; c < n; ++c) grid.push_back(TableValue(c, r, g, b));
            }
        }
    }
    return grid;
}

void WriteColourFiles(const fs::path& dir) {
    const qzdata::Curve256 identity = fixtures::IdentityCalibrationCurve();
    const std::vector<qzdata::Curve256> inks(kColourInks, identity);
    const std::vector<qzdata::Curve256> inksAndWhite(kColourInks + kWhiteCurves, identity);
    fixtures::WriteCalibrationFile(dir / kColourCalibration, 6, inks);
    for (const std::string_view name : kWhiteCalibrations) {
        fixtures::WriteCalibrationFile(dir / name, 10, inksAndWhite);
    }
    fixtures::WriteLutFile(dir / kColourLut, colourfile::kLutKindColour, Table(kColourInks));
    const std::vector<std::uint16_t> withWhite = Table(kColourInks + 1);
    for (const std::string_view name : kWhiteLuts) {
        fixtures::WriteLutFile(dir / name, colourfile::kLutKindWhite, withWhite);
    }
}

void WriteAdjustmentFiles(const fs::path& dir) {
    const qzdata::Curve256 identity = fixtures::IdentityAdjustmentCurve();
    fixtures::WriteGammaFile(dir / "QZK8n.ymcb", fixtures::NeutralGammaLines());
    fixtures::WriteImproveFile(dir / "QZK8nN.ymia", {identity, identity, identity, identity, identity});
    fixtures::WriteChromaFile(dir / "QZK8n.ymcp", {identity, identity, identity, identity});
}

}  // namespace

void WriteDriverDirectory(const fs::path& dir) {
    fs::create_directories(dir);
    qzdata::AutoSettingValues autoSetting;
    autoSetting.baseInkLimit = 240;
    autoSetting.fixedPairInkLimit = 200;
    for (const std::string_view name : kAutoSettingFiles) {
        fixtures::WriteAutoSettingFile(dir / name, autoSetting);
    }
    WriteColourFiles(dir);
    WriteAdjustmentFiles(dir);
    testing::WriteStandardInkCurves(dir);
    fixtures::WriteWhiteTableFile(dir / "QZK8n_HR.ymw5", fixtures::FlatWhiteTable(100));
}

}  // namespace rasterprep::kit

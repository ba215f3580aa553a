/*
 * Builds the files and records the converter tests open against. The constructor writes a neutral
 * gamma, identity calibration files for 4 and 6 inks with and without white, and a flat white
 * table. Print fills a record whose calibration path names one of those files, and Open wraps
 * OpenYMColorConverter so a failure comes back as null. The free helpers build white table
 * columns, constant lookup tables, one-line sets and pixel rows for the tests.
 */
#include "converter_rig.h"

#include <string>

#include "colourfile_fixtures/colourfile_fixtures.h"
#include "kit/record_presets.h"

namespace rasterprep::testing {

namespace {

// For example, (true, 4) gives "white4.ymc" and (false, 6) gives "colour6.ymc".
std::string CalibrationName(bool white, int n) {
    return std::string(white ? "white" : "colour") + std::to_string(n) + ".ymc";
}

void WriteIdentityCalibration(bool white, int n) {
    // A white file carries n + 5 curves, for example 9 for four inks, while a colour file carries
    // n curves. Every curve is the identity curve.
    const int curves = white ? n + 5 : n;
    const std::vector<qzdata::Curve256> identity(static_cast<std::size_t>(curves),
                                                 fixtures::IdentityCalibrationCurve());
    fixtures::WriteCalibrationFile(fixtures::DriverDirectory() / CalibrationName(white, n),
                                   white ? 10 : 6, identity);
}

}  // namespace

ConverterRig::ConverterRig() {
    fixtures::InstallNeutralGamma();
    for (bool white : {false, true}) {
        for (int n : {4, 6}) WriteIdentityCalibration(white, n);
    }
    InstallWhiteTable(fixtures::FlatWhiteTable(100));
}

YMPrintParam ConverterRig::Print(bool white, int n) const {
    // Value-initialised, so every field not set below is zero; this includes the transparent
    // switch and the white margin.
    YMPrintParam p{};
    kit::SetText(p.calibrationPath,
                 (fixtures::DriverDirectory() / CalibrationName(white, n)).string());
    // 400 is the highest percent and 1.0 the lowest curve that an open accepts.
    p.inkLimit = 400;
    p.inkLimitCurve = 1.0f;
    p.tolerance = 10;
    if (white) {
        YMWhiteParam& w = p.white;
        w.whiteUsed = 1;
        w.inkSetCode = 2;
        w.whiteLevels = 1;
        // Level 6 selects the ".ymw6" table the constructor installs; level 7 would name a file
        // that does not exist.
        w.highlight = 6;
        w.maxWhite = 100;
        w.whiteCapacity = 100;
        // This matches kFull, the full ink level of a channel.
        w.whiteScale = 65280;
        w.minWhiteScale = 0;
    }
    return p;
}

ConverterPtr ConverterRig::Open(const YMPrintParam& print, int n, int width, int ownCopies,
                                int* error) const {
    // Open accepts a null error pointer; the code then lands in this local slot.
    int ignored = 0;
    YMColorConverter* c =
        OpenYMColorConverter(print, n, width, ownCopies, error != nullptr ? error : &ignored);
    // Failure comes back as InvalidColorConverter(), not null. It is mapped to null so a
    // ConverterPtr is never built around it.
    if (c == InvalidColorConverter()) return nullptr;
    return ConverterPtr(c);
}

void ConverterRig::InstallWhiteTable(std::span<const fixtures::WhiteTableColumn> columns) const {
    fixtures::InstallWhiteTable(kRigWhiteTable, columns);
}

// The table has five columns, j = 0 to 4. Column j holds 64j (capped at 255) at index 0, 40 + 20j
// at index 1, and 60 + 7s + 15j at index 2 + s. For example, column 2 holds 111 at index 5.
std::vector<fixtures::WhiteTableColumn> VaryingWhiteTable() {
    std::vector<fixtures::WhiteTableColumn> table;
    for (int j = 0; j < 5; ++j) {
        fixtures::WhiteTableColumn c;
        // For j = 4, 64 × 4 = 256 does not fit the range, so it is held at 255.
        c[0] = 64 * j > 255 ? 255 : 64 * j;
        c[1] = 40 + 20 * j;
        for (int s = 0; s < 12; ++s) c[static_cast<std::size_t>(2 + s)] = 60 + 7 * s + 15 * j;
        table.push_back(c);
    }
    return table;
}

std::unique_ptr<YMColorLutHandle> ConstantLut(const std::vector<std::uint16_t>& values,
                                              bool white) {
    auto handle = std::make_unique<YMColorLutHandle>();
    handle->white = white ? 1 : 0;
    handle->table = std::make_unique<YMColorLut>();
    YMColorLut& table = *handle->table;
    table.channels = static_cast<std::int32_t>(values.size());
    // The grid has 17 points per axis, 4913 in all, with one value per channel stored at index p ×
    // channels + c.
    const std::size_t points = 17 * 17 * 17;
    table.grid = std::make_unique<std::uint16_t[]>(points * values.size());
    for (std::size_t p = 0; p < points; ++p) {
        for (std::size_t c = 0; c < values.size(); ++c) {
            table.grid[p * values.size() + c] = values[c];
        }
    }
    return handle;
}

std::unique_ptr<LineSet> OneLine(int samples, int planes, int channels) {
    return std::make_unique<LineSet>(LineSetShape{1, samples, planes, channels, true});
}

std::vector<std::uint8_t> Pixels(int count, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> out;
    // The row is count × 3 bytes, with r, g, b interleaved.
    for (int i = 0; i < count; ++i) out.insert(out.end(), {r, g, b});
    return out;
}

std::vector<std::uint8_t> LineOf(std::initializer_list<std::array<std::uint8_t, 3>> pixels) {
    std::vector<std::uint8_t> out;
    for (const auto& p : pixels) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace rasterprep::testing

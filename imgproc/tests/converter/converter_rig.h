// Shared by the converter tests: a machine root with the colour files a
// converter reads (neutral gamma, identity calibration, a flat white table),
// print records that make results easy to predict, in-memory lookup tables
// and one-line line sets.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "converter/colour_converter.h"
#include "imgproc/rasterprep.h"
#include "lines/line_set.h"
#include "lut/color_lut.h"
#include "platform_testing/temp_root.h"
#include "whitetable_fixtures/white_table_fixtures.h"

namespace rasterprep::testing {

struct ConverterCloser {
    void operator()(YMColorConverter* c) const { CloseYMColorConverter(c); }
};
using ConverterPtr = std::unique_ptr<YMColorConverter, ConverterCloser>;

inline constexpr int kRigWidth = 8;
// The white table file of the rig's records (level 6, x mode 0).
inline constexpr const char* kRigWhiteTable = "QZK8n.ymw6";

class ConverterRig {
public:
    // Installs the gamma file, identity calibration files for 4 and 6 inks
    // with and without white, and a flat 100 % white table.
    ConverterRig();

    // Records whose ink limit (400 %, curve 1.0) never bites. With white:
    // ink-set code 2, one white level, table level 6, white ratio 1.0
    // (maxWhite = whiteCapacity = 100), white maximum 65280, minimum 0, no
    // margin, transparent colour off.
    YMPrintParam Print(bool white, int n = 4) const;

    // OpenYMColorConverter; null with `*error` set on failure.
    ConverterPtr Open(const YMPrintParam& print, int n = 4, int width = kRigWidth,
                      int ownCopies = 0, int* error = nullptr) const;

    void InstallWhiteTable(std::span<const fixtures::WhiteTableColumn> columns) const;

private:
    qz::testing::TempRoot root_;
};

// A white table whose percentage varies with lightness and hue.
std::vector<fixtures::WhiteTableColumn> VaryingWhiteTable();

// A handle whose every colour gives the channel values `values` (the white
// marker colour of a white table excepted).
std::unique_ptr<YMColorLutHandle> ConstantLut(const std::vector<std::uint16_t>& values, bool white);

// A set of one 16-bit line.
std::unique_ptr<LineSet> OneLine(int samples, int planes, int channels);

// Pixels of a line: `count` copies of (r, g, b).
std::vector<std::uint8_t> Pixels(int count, std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Pixels of a line, one (r, g, b) each.
std::vector<std::uint8_t> LineOf(std::initializer_list<std::array<std::uint8_t, 3>> pixels);

// The full ink level of a channel.
inline constexpr std::uint16_t kFull = 65280;

}  // namespace rasterprep::testing

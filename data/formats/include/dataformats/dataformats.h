// Writers of the printer data file formats: each turns given values into the
// exact bytes of one file. Used by the reference data generator and by the
// test fixtures. Binary files are little-endian with every unused byte zero;
// text files end each line with CR LF unless told otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qzdata {

using Bytes = std::vector<std::uint8_t>;
// A 256-entry curve block.
using Curve256 = std::array<std::uint16_t, 256>;

enum class LineEnd { CrLf, Lf };

// ---- AutoSetting file (.yma), 160 bytes ------------------------------------
struct AutoSettingValues {
    std::int32_t version = 5;
    std::int32_t baseInkLimit = 0;       // percent
    std::int32_t fixedPairInkLimit = 0;  // percent
    float fixedPairCurve = 1.0f;
    std::array<float, 10> stepCurves{1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                     1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
};
Bytes AutoSettingFileBytes(const AutoSettingValues& values);

// ---- Calibration file (.ymc) ------------------------------------------------
// The header (text, version, 16) and the curve blocks in the order given:
// ink curves cyan, magenta, yellow, black, extra 1, extra 2, then for
// version 10 the white curves of the levels 0, 10, 20, 30, 40.
Bytes CalibrationFileBytes(std::int32_t version, std::span<const Curve256> curves);

// ---- Gamma file (.ymcb) -----------------------------------------------------
// "balance,e.ee,e.ee" with the exponent given in hundredths (100 = 1.00).
std::string GammaLine(int balance, int hundredths);
// The lines as given, each followed by the line end.
Bytes GammaFileBytes(std::span<const std::string> lines, LineEnd end = LineEnd::CrLf);

// ---- Lookup-table file (.ymr) -----------------------------------------------
// The header with the table kind, then the grid values as given (n x 4913
// for a complete table, red slowest, the n channels of a point adjacent).
Bytes LutFileBytes(std::int32_t kind, std::span<const std::uint16_t> grid);

// ---- Improve file (.ymia): curves T0 to T4 ----------------------------------
Bytes ImproveFileBytes(const std::array<Curve256, 5>& curves);

// ---- Chroma file (.ymcp): curves T1 to T4 -----------------------------------
Bytes ChromaFileBytes(const std::array<Curve256, 4>& curves);

// ---- Ink curve file (.ymf) --------------------------------------------------
struct InkCurveRow {
    std::int32_t id = 0;
    std::vector<std::int32_t> points;
};
// A '#' comment line, then one line per row: the id and its points, comma
// separated.
Bytes InkCurveFileBytes(std::string_view comment, std::span<const InkCurveRow> rows,
                        LineEnd end = LineEnd::CrLf);

// ---- White table file (.ymw1 to .ymw9) --------------------------------------
// One column of the table: the lightness breakpoint, the grey percentage,
// then the percentages of the hue sectors 0, 30, ... 330 degrees.
using WhiteTableColumn = std::array<std::int32_t, 14>;
inline constexpr std::string_view kWhiteTableHeading =
    "Lightness,Grey,0,30,60,90,120,150,180,210,240,270,300,330";
// The heading line, then one line per column with its 14 fields, comma
// separated.
Bytes WhiteTableFileBytes(std::span<const WhiteTableColumn> columns, LineEnd end = LineEnd::CrLf);

// ---- Halftone table file (.ymbh) -------------------------------------------
// Lines 1 to 7: the eight parameters of slots 0 to 6; line 8: the four shared
// values. Numbers comma separated, no comment line (it would count as a line).
using BH13SlotLine = std::array<std::int32_t, 8>;
struct BH13TableValues {
    std::array<BH13SlotLine, 7> slots{};
    std::array<std::int32_t, 4> shared{};
};
Bytes BH13TableFileBytes(const BH13TableValues& values, LineEnd end = LineEnd::CrLf);

}  // namespace qzdata

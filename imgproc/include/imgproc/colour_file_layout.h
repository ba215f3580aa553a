// Byte layouts of the binary colour data files: the AutoSetting file (.yma),
// and the 116-byte header shared by the calibration (.ymc), lookup-table
// (.ymr), Improve (.ymia) and Chroma (.ymcp) files, with the sizes of what
// follows it. The readers here and the reference-data writers both use these
// records, so each layout is spelled out once.
//
// The files are little-endian; the records are read and written by copying
// their bytes, which is why the host must be little-endian too.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rasterprep::colourfile {

static_assert(std::endian::native == std::endian::little,
              "colour data records are copied byte for byte from little-endian files");
static_assert(sizeof(float) == 4, "curve values are IEEE single precision");

// The zero-ended texts that open each file, within a 32-byte field.
inline constexpr std::size_t kHeaderTextSize = 32;
inline constexpr std::string_view kAutoSettingText = "Tovrini AutoSetting File";
inline constexpr std::string_view kCalibrationText = "Tovrini Calibration File";
inline constexpr std::string_view kLutText = "Tovrini LUT File";
inline constexpr std::string_view kImproveText = "Tovrini Improve File";
inline constexpr std::string_view kChromaText = "Tovrini Chroma File";

// ---- AutoSetting file (.yma): exactly 160 bytes ------------------------------

inline constexpr std::int32_t kAutoSettingVersion = 5;
inline constexpr int kInkVolumeSteps = 10;

struct AutoSettingFile {
    char text[kHeaderTextSize];
    std::int32_t version;
    std::uint8_t reserved36[72];
    std::int32_t baseInkLimit;       // percent
    std::int32_t fixedPairInkLimit;  // percent
    float fixedPairCurve;
    float stepCurves[kInkVolumeSteps];  // ink-volume steps 0 to 9
};
static_assert(sizeof(AutoSettingFile) == 160);
static_assert(offsetof(AutoSettingFile, text) == 0);
static_assert(offsetof(AutoSettingFile, version) == 32);
static_assert(offsetof(AutoSettingFile, reserved36) == 36);
static_assert(offsetof(AutoSettingFile, baseInkLimit) == 108);
static_assert(offsetof(AutoSettingFile, fixedPairInkLimit) == 112);
static_assert(offsetof(AutoSettingFile, fixedPairCurve) == 116);
static_assert(offsetof(AutoSettingFile, stepCurves) == 120);

// ---- Header of .ymc, .ymr, .ymia and .ymcp ----------------------------------

struct ColourFileHeader {
    char text[kHeaderTextSize];
    std::int32_t versionOrKind;  // .ymc version, .ymr table kind, .ymia 7, .ymcp 1
    std::int32_t second;         // .ymc 16, .ymia 10; not read in the others
    std::uint8_t reserved40[76];
};
static_assert(sizeof(ColourFileHeader) == 116);
static_assert(offsetof(ColourFileHeader, text) == 0);
static_assert(offsetof(ColourFileHeader, versionOrKind) == 32);
static_assert(offsetof(ColourFileHeader, second) == 36);
static_assert(offsetof(ColourFileHeader, reserved40) == 40);

inline constexpr std::size_t kHeaderSize = sizeof(ColourFileHeader);

// A curve block: 256 uint16 entries, indexed by an 8-bit input.
inline constexpr std::size_t kCurveEntries = 256;
inline constexpr std::size_t kCurveBlockSize = kCurveEntries * sizeof(std::uint16_t);
static_assert(kCurveBlockSize == 512);

// Calibration file: version 6 (no white) carries n ink curves, version 10
// (white) n ink curves and five white curves; the int32 after it is 16.
inline constexpr std::int32_t kCalibrationVersionColour = 6;
inline constexpr std::int32_t kCalibrationVersionWhite = 10;
inline constexpr std::int32_t kCalibrationSecond = 16;
inline constexpr int kWhiteCurveCount = 5;

// Lookup-table file: after the header, 17^3 grid points of n uint16 channels,
// red slowest, blue fastest.
inline constexpr int kGridSide = 17;
inline constexpr int kGridPoints = kGridSide * kGridSide * kGridSide;
inline constexpr std::size_t kGridBytesPerChannel = kGridPoints * sizeof(std::uint16_t);
static_assert(kGridPoints == 4913 && kGridBytesPerChannel == 9826);

// Table kinds by white in use and two extra ink channels.
inline constexpr std::int32_t kLutKindColour = 2;
inline constexpr std::int32_t kLutKindWhite = 3;
inline constexpr std::int32_t kLutKindExtra = 4;
inline constexpr std::int32_t kLutKindWhiteExtra = 5;

// Improve file: 7 and 10 after the text, then curves T0 to T4.
inline constexpr std::int32_t kImproveVersion = 7;
inline constexpr std::int32_t kImproveSecond = 10;
inline constexpr int kImproveCurveCount = 5;

// Chroma file: 1 after the text, then curves T1 to T4.
inline constexpr std::int32_t kChromaVersion = 1;
inline constexpr int kChromaCurveCount = 4;

}  // namespace rasterprep::colourfile

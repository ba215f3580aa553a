/*
 * Tests how ConvertRawLine turns raw four-byte pixels into four 16-bit channel lines. An
 * uncalibrated byte b becomes (255 - b) x 256, so 0 gives 0xFF00. Pixels narrower than the line
 * are centred, and wider ones are cropped to their centre. When the converter's RawCalibrate is
 * nonzero, the line instead runs once through ApplyCalibration. CurveConverter records those
 * passes and can force a failure. RawLines surrounds each channel line with guard cells so that
 * writes past either end show up.
 */
#include "halftone/raw_line.h"

#include <array>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "halftone/halftone_type.h"
#include "imgproc/rasterprep_codes.h"

namespace rasterprep {
namespace {

// A converter that holds a calibration set and the raw-calibration flag,
// and maps lines through the set as the production one does.
class CurveConverter final : public ColourConverter {
public:
    // Every one of the kCalibrationSlots slots is filled, so a lookup in a slot beyond the four
    // channels still reads defined values.
    explicit CurveConverter(std::int32_t rawCalibrate) : rawCalibrate_(rawCalibrate) {
        set_ = std::make_unique<YMCalibration>();
        set_->channels = 4;
        // Slot c maps v to 10000 x (c + 1) + v: which curve a line went
        // through, and with what value, both show.
        for (int c = 0; c < kCalibrationSlots; ++c) {
            for (int v = 0; v < kCalibrationEntries; ++v) {
                set_->slots[static_cast<std::size_t>(c)][static_cast<std::size_t>(v)] =
                    static_cast<std::uint16_t>(10000 * (c + 1) + v);
            }
        }
    }

    std::int32_t RegisterTransparentRow(std::int32_t, const std::uint8_t*) override { return 0; }
    std::int32_t ConvertLine(const LookupTable&, const ColourLine&, LineRecord&) override {
        return 0;
    }
    // Counts every call before the forced failure is checked, so a failing pass is counted too;
    // the result of YMApplyCalibration is passed back unchanged.
    std::int32_t ApplyCalibration(LineRecord& line, std::int32_t width) override {
        ++curvePasses;
        if (failWith != 0) return failWith;
        return YMApplyCalibration(set_.get(), line.lines16, width, 0);
    }
    std::int32_t RawCalibrate() const override { return rawCalibrate_; }
    std::int32_t Release() override { return 0; }

    const YMCalibration* Set() const { return set_.get(); }

    int curvePasses = 0;
    std::int32_t failWith = 0;

private:
    std::int32_t rawCalibrate_;
    std::unique_ptr<YMCalibration> set_;
};

// Four channel lines of `width` levels, each with guard cells on both sides.
class RawLines {
public:
    static constexpr std::size_t kGuard = 4;
    static constexpr std::uint16_t kGuardValue = 0xBEEF;

    // Each vector holds kGuard guard cells, then width cells cleared to zero, then kGuard more
    // guard cells; lines_ points at the first zeroed cell.
    explicit RawLines(std::int32_t width) : width_(width) {
        for (auto& cells : cells_)
            cells.assign(static_cast<std::size_t>(width) + 2 * kGuard, kGuardValue);
        for (std::size_t c = 0; c < 4; ++c) {
            std::fill_n(cells_[c].begin() + kGuard, width,
                        std::uint16_t{0});  // cleared by the caller
            lines_[c] = cells_[c].data() + kGuard;
        }
    }

    std::uint16_t* const* Lines() { return lines_.data(); }
    std::vector<std::uint16_t> Line(std::size_t c) const {
        return {cells_[c].begin() + kGuard, cells_[c].begin() + kGuard + width_};
    }
    // Checks only the kGuard cells at each end of each channel; the width cells between them are
    // not examined.
    bool GuardsIntact() const {
        for (const auto& cells : cells_) {
            for (std::size_t i = 0; i < kGuard; ++i) {
                if (cells[i] != kGuardValue || cells[cells.size() - 1 - i] != kGuardValue)
                    return false;
            }
        }
        return true;
    }

private:
    std::int32_t width_;
    std::array<std::vector<std::uint16_t>, 4> cells_;
    std::array<std::uint16_t*, 4> lines_{};
};

// Derives the pixel count from the byte count, four bytes per pixel, and centres it. Ten cells
// with three pixels gives an offset of (10 - 3) / 2 = 3; fourteen pixels gives (10 - 14) / 2 = -2,
// which drops two pixels from each end.
std::int32_t Convert(CurveConverter& converter, const std::vector<std::uint8_t>& pixels,
                     RawLines& lines, std::int32_t width) {
    const auto count = static_cast<std::int32_t>(pixels.size() / 4);
    return ConvertRawLine(converter, 4, 4, pixels.data(), lines.Lines(), count, width,
                          (width - count) / 2);
}

// Bytes cyan, magenta, yellow, black go to lines 2, 3, 1, 0.
TEST(RawLineTest, BytesBecomeLevelsInChannelOrder) {
    struct Case {
        const char* name;
        std::array<std::uint8_t, 4> pixel;
        std::array<std::uint16_t, 4> levels;  // lines 0..3
    };
    const Case cases[] = {
        {"full ink", {0, 0, 0, 0}, {0xFF00, 0xFF00, 0xFF00, 0xFF00}},
        {"no ink", {255, 255, 255, 255}, {0, 0, 0, 0}},
        {"each byte its line", {10, 20, 30, 40}, {55040, 57600, 62720, 60160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurveConverter converter(0);
        RawLines lines(1);
        // Width 1 with one pixel gives offset 0, so cell 0 of each line holds the converted byte.
        ASSERT_EQ(Convert(converter, {c.pixel.begin(), c.pixel.end()}, lines, 1), 0);
        for (std::size_t ch = 0; ch < 4; ++ch)
            EXPECT_EQ(lines.Line(ch)[0], c.levels[ch]) << "line " << ch;
        // A converter returning 0 from RawCalibrate must never reach the curves.
        EXPECT_EQ(converter.curvePasses, 0);
    }
}

TEST(RawLineTest, CalibratedLevelsGoThroughTheCurves) {
    RawLines before(1);
    // With the last argument true, byte 0 becomes 4080, which is 255 x 16, rather than 0xFF00.
    // Scaled this way the value is the entry looked up in a slot.
    PlaceRawPixels(std::vector<std::uint8_t>{0, 0, 0, 0}.data(), before.Lines(), 1, 1, 0, true);
    for (std::size_t ch = 0; ch < 4; ++ch) EXPECT_EQ(before.Line(ch)[0], 4080);

    CurveConverter converter(1);
    RawLines lines(1);
    ASSERT_EQ(Convert(converter, {0, 255, 10, 40}, lines, 1), 0);
    EXPECT_EQ(converter.curvePasses, 1);
    // Line 0 from byte 3 (40), line 1 from byte 2 (10), line 2 from byte 0
    // (0), line 3 from byte 1 (255), each through its own slot.
    EXPECT_EQ(lines.Line(0)[0], 10000 + 215 * 16);
    EXPECT_EQ(lines.Line(1)[0], 20000 + 245 * 16);
    EXPECT_EQ(lines.Line(2)[0], 30000 + 4080);
    EXPECT_EQ(lines.Line(3)[0], 40000 + 0);
}

TEST(RawLineTest, ShortLineIsCentred) {
    CurveConverter plain(0);
    RawLines lines(10);
    // Twelve bytes make three pixels placed at cells 3 to 5; the other cells keep their zeros.
    ASSERT_EQ(Convert(plain, std::vector<std::uint8_t>(12, 0), lines, 10), 0);
    EXPECT_EQ(lines.Line(0),
              (std::vector<std::uint16_t>{0, 0, 0, 0xFF00, 0xFF00, 0xFF00, 0, 0, 0, 0}));

    // With curves the whole line is mapped: the margins become entry 0.
    CurveConverter curved(1);
    RawLines calibrated(10);
    // The margin cells hold 0 before mapping, so slot 2 turns them into 30000. The three pixels
    // hold 4080 and become 34080.
    ASSERT_EQ(Convert(curved, std::vector<std::uint8_t>(12, 0), calibrated, 10), 0);
    EXPECT_EQ(calibrated.Line(2), (std::vector<std::uint16_t>{30000, 30000, 30000, 34080, 34080,
                                                              34080, 30000, 30000, 30000, 30000}));
    EXPECT_TRUE(calibrated.GuardsIntact());
}

// A raw line wider than the engine line keeps its centred part and writes
// nothing beyond either end.
TEST(RawLineTest, WideLineKeepsItsCentre) {
    std::vector<std::uint8_t> pixels;
    for (std::uint8_t i = 0; i < 14; ++i) pixels.insert(pixels.end(), {0, 0, 0, i});
    CurveConverter converter(0);
    RawLines lines(10);
    ASSERT_EQ(Convert(converter, pixels, lines, 10), 0);
    std::vector<std::uint16_t> expected;
    for (int i = 2; i <= 11; ++i) expected.push_back(static_cast<std::uint16_t>((255 - i) * 256));
    EXPECT_EQ(lines.Line(0), expected);
    EXPECT_TRUE(lines.GuardsIntact());

    // These offsets put the pixels partly or wholly outside the line. The return value is ignored
    // here; only the guard cells are checked.
    for (const std::int32_t offset : {-20, 12, 40}) {
        RawLines other(10);
        ConvertRawLine(converter, 4, 4, pixels.data(), other.Lines(), 14, 10, offset);
        EXPECT_TRUE(other.GuardsIntact()) << "offset " << offset;
    }
}

TEST(RawLineTest, FailuresAreReported) {
    CurveConverter converter(1);
    // The error code from ApplyCalibration must come back out of ConvertRawLine unchanged.
    converter.failWith = kErrCalibrationMissing;
    RawLines lines(4);
    EXPECT_EQ(Convert(converter, std::vector<std::uint8_t>(16, 0), lines, 4),
              kErrCalibrationMissing);
    // A null pixel pointer and a null line array both give kErrHalftoneNoLines.
    EXPECT_EQ(ConvertRawLine(converter, 4, 4, nullptr, lines.Lines(), 1, 4, 0),
              kErrHalftoneNoLines);
    EXPECT_EQ(
        ConvertRawLine(converter, 4, 4, std::vector<std::uint8_t>(4).data(), nullptr, 1, 4, 0),
        kErrHalftoneNoLines);
}

TEST(RawLineTest, CalibrationSlotAccessors) {
    CurveConverter converter(0);
    // The white curve is slot 6, and CalibrationSlot7 returns slot 7; both point into the set and
    // are not copies.
    EXPECT_EQ(CalibrationWhiteCurve(converter.Set()), converter.Set()->slots[6].data());
    EXPECT_EQ(CalibrationSlot7(converter.Set()), converter.Set()->slots[7].data());
    EXPECT_EQ(CalibrationWhiteCurve(nullptr), nullptr);
    // A null set and InvalidCalibration() both give nullptr rather than a slot.
    EXPECT_EQ(CalibrationSlot7(InvalidCalibration()), nullptr);
}

}  // namespace
}  // namespace rasterprep

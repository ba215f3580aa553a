/*
 * Tests for building a calibration set and applying it. OpenYMCalibration reads a file of
 * 256-entry curves and the gamma file QZK8n.ymcb from the driver directory. Each curve is spread
 * over a plane slot, where slot index 16*i holds curve entry i, so index 4080 is entry 255.
 * YMApplyCalibration replaces each 16-bit plane value by its slot entry. SetUp installs a neutral
 * gamma file, each test writes its own calibration file, and Open turns the InvalidCalibration
 * sentinel into null so CalibrationPtr frees only real sets.
 */
#include "colourfiles/calibration.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "colourfile_fixtures/colourfile_fixtures.h"
#include "colourfiles/gamma_file.h"
#include "imgproc/rasterprep_codes.h"
#include "platform_testing/temp_root.h"

namespace rasterprep {
namespace {

using qzdata::Curve256;

// Deleter so that sets opened in a test are released through FreeYMCalibration when the pointer
// goes out of scope.
struct Freer {
    void operator()(YMCalibration* set) const { FreeYMCalibration(set); }
};
using CalibrationPtr = std::unique_ptr<YMCalibration, Freer>;

// Arguments for OpenYMCalibration with test defaults. The balances are given in slot order, not
// file order.
struct OpenArgs {
    // Number of ink channels. Both 0 and 7 are refused with kErrCalibrationAlloc.
    int n = 4;
    std::array<int, 6> balance{};
    int white = 0;
    int level = 0;
    std::uint16_t floor = 0;
    int codeIs1 = 0;
    int noFloor = 0;
};

class CalibrationTest : public ::testing::Test {
protected:
    void SetUp() override { fixtures::InstallNeutralGamma(); }

    std::string Path() const { return (fixtures::DriverDirectory() / "test.ymc").string(); }

    void WriteFile(std::int32_t version, const std::vector<Curve256>& curves) {
        fixtures::WriteCalibrationFile(Path(), version, curves);
    }

    void WriteGamma(const std::vector<std::string>& lines,
                    qzdata::LineEnd end = qzdata::LineEnd::CrLf) {
        fixtures::WriteGammaFile(fixtures::DriverDirectory() / "QZK8n.ymcb", lines, end);
    }

    // Open reports its result code through error. The sentinel is mapped to nullptr so it never
    // reaches the deleter.
    CalibrationPtr Open(const OpenArgs& a, int* error) {
        YMCalibration* set = OpenYMCalibration(Path().c_str(), a.n, a.balance.data(), a.white,
                                               a.level, a.floor, a.codeIs1, a.noFloor, error);
        if (set == InvalidCalibration()) return nullptr;
        return CalibrationPtr(set);
    }

    CalibrationPtr OpenOk(const OpenArgs& a) {
        // Starts at 1 so an open that never writes the code cannot pass as success.
        int error = 1;
        CalibrationPtr set = Open(a, &error);
        EXPECT_EQ(error, 0);
        EXPECT_NE(set, nullptr);
        return set;
    }

    qz::testing::TempRoot root_;
};

// Builds count copies of one curve, for example the four ink curves of a version 6 file.
std::vector<Curve256> Repeat(const Curve256& c, int count) { return std::vector<Curve256>(count, c); }

TEST_F(CalibrationTest, FileOrderCurvesLandInPlaneOrderSlots) {
    // File order cyan, magenta, yellow, black, extra 1, extra 2.
    std::vector<Curve256> curves;
    for (std::uint16_t v : {100, 200, 300, 400, 500, 600}) curves.push_back(fixtures::ConstantCurve(v));
    WriteFile(6, curves);
    const CalibrationPtr set = OpenOk({.n = 6});
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->channels, 6);
    // Slot 0 gets file curve 3 (black), slot 1 curve 2 (yellow), slot 2 curve 0 (cyan) and slot 3
    // curve 1 (magenta). The extras stay in place in slots 4 and 5.
    const std::array<std::uint16_t, 6> bySlot = {400, 300, 100, 200, 500, 600};
    for (int slot = 0; slot < 6; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(set->slots[slot][0], bySlot[slot]);
        EXPECT_EQ(set->slots[slot][2000], bySlot[slot]);
        EXPECT_EQ(set->slots[slot][4080], bySlot[slot]);
    }
}

TEST_F(CalibrationTest, CurvesExpandBetweenTheirEntries) {
    Curve256 ramp = fixtures::IdentityCalibrationCurve();
    Curve256 stepped = ramp;
    stepped[10] = 1000;
    stepped[11] = 2000;
    // Curve entries 10 and 11 sit at slot indices 160 and 176. Magenta is file curve 1, so it
    // lands in slot 3.
    WriteFile(6, {ramp, stepped, ramp, ramp});
    const CalibrationPtr set = OpenOk({});
    ASSERT_NE(set, nullptr);
    const auto& cyan = set->slots[2];
    // The identity curve has entry i equal to 256*i, so every interpolated slot index e reads
    // 16*e, and the last index 4080 reads 255*256 = 65280.
    for (int e = 0; e < 4080; e += 7) ASSERT_EQ(cyan[e], 16 * e) << e;
    EXPECT_EQ(cyan[4079], 16 * 4079);
    EXPECT_EQ(cyan[4080], 65280);
    // Magenta: 5/16 of the way from 1000 to 2000, truncated.
    EXPECT_EQ(set->slots[3][165], 1312);
    EXPECT_EQ(set->slots[3][160], 1000);
    EXPECT_EQ(set->slots[3][176], 2000);
}

TEST_F(CalibrationTest, GammaBendsOnlyTheCurvesOfItsBalanceLine) {
    // Line 7 (balance +2) has the exponent 2; the others 1.
    std::vector<std::string> lines = fixtures::NeutralGammaLines();
    lines[7] = qzdata::GammaLine(2, 200);
    WriteGamma(lines);
    WriteFile(6, Repeat(fixtures::IdentityCalibrationCurve(), 4));
    // Balances in slot order: yellow and magenta on line 7.
    const CalibrationPtr set = OpenOk({.balance = {0, 2, 0, 2, 0, 0}});
    ASSERT_NE(set, nullptr);
    for (int slot : {1, 3}) {
        SCOPED_TRACE(slot);
        // t[128] = raw[180]; each entry then the mean of its neighbours.
        EXPECT_EQ(set->slots[slot][16 * 127], 45952);
        EXPECT_EQ(set->slots[slot][16 * 128], 46080);
        EXPECT_EQ(set->slots[slot][0], 0);
        EXPECT_EQ(set->slots[slot][4080], 65280);
    }
    for (int slot : {0, 2}) {
        SCOPED_TRACE(slot);
        for (int e = 0; e < 4080; ++e) ASSERT_EQ(set->slots[slot][e], 16 * e) << e;
    }
}

TEST_F(CalibrationTest, ExponentOneLeavesCurvesBitIdentical) {
    Curve256 wobbly{};
    // The values are deliberately irregular, so any rounding or smoothing applied under exponent 1
    // would show up.
    for (int i = 0; i < 256; ++i) wobbly[i] = static_cast<std::uint16_t>((i * 7919) % 65536);
    WriteFile(6, Repeat(wobbly, 4));
    // Every line of the neutral file has exponent 1, so no balance changes the entries at
    // multiples of 16.
    const CalibrationPtr set = OpenOk({.balance = {-5, 5, 0, 3, 0, 0}});
    ASSERT_NE(set, nullptr);
    for (int slot = 0; slot < 4; ++slot) {
        for (int i = 0; i < 256; ++i) ASSERT_EQ(set->slots[slot][16 * i], wobbly[i]);
    }
}

TEST_F(CalibrationTest, BalancesBeyondTheTableUseTheNearestLine) {
    std::vector<std::string> lines = fixtures::NeutralGammaLines();
    lines[0] = qzdata::GammaLine(-5, 200);
    lines[10] = qzdata::GammaLine(5, 200);
    WriteGamma(lines);
    WriteFile(6, Repeat(fixtures::IdentityCalibrationCurve(), 4));
    const CalibrationPtr set = OpenOk({.balance = {-9, 99, -5, 0, 0, 0}});
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->slots[0][16 * 128], 46080);
    EXPECT_EQ(set->slots[1][16 * 128], 46080);
    EXPECT_EQ(set->slots[2][16 * 128], 46080);
    EXPECT_EQ(set->slots[3][16 * 128], 32768);
}

// White curves W0..W4 constant 1000..5000; entry 4080 keeps its value
// through the normalisation, so it shows the blend.
TEST_F(CalibrationTest, WhiteCurveBlendsTheTwoNeighbouringLevels) {
    std::vector<Curve256> curves = Repeat(fixtures::IdentityCalibrationCurve(), 4);
    for (std::uint16_t v : {1000, 2000, 3000, 4000, 5000}) curves.push_back(fixtures::ConstantCurve(v));
    WriteFile(10, curves);
    // The white curves W0 to W4 sit at levels 0, 10, 20, 30 and 40. Level 25 lies halfway between
    // W2 and W3 and gives 3500. Level 7 gives 1000 + 0.7*1000 = 1700. Level 45 is past the table
    // and reads W0.
    const std::pair<int, std::uint16_t> cases[] = {
        {0, 1000}, {10, 2000}, {25, 3500}, {40, 5000}, {45, 1000}, {7, 1700}, {33, 4300}};
    for (const auto& [level, expected] : cases) {
        SCOPED_TRACE(level);
        const CalibrationPtr set = OpenOk({.white = 1, .level = level});
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->slots[kCalibrationWhiteSlot][4080], expected);
        EXPECT_EQ(set->slots[kCalibrationWhiteSlot][0], 65280);  // flat curve normalised
    }
}

TEST_F(CalibrationTest, WhiteCurveIsFlooredThenNormalised) {
    Curve256 w{};
    // Entry i is 100*i, so entry 254 is 25400 and entry 255 is 25500.
    for (int i = 0; i < 256; ++i) w[i] = static_cast<std::uint16_t>(100 * i);
    std::vector<Curve256> curves = Repeat(fixtures::IdentityCalibrationCurve(), 4);
    for (int k = 0; k < 5; ++k) curves.push_back(w);
    WriteFile(10, curves);

    const CalibrationPtr floored = OpenOk({.white = 1, .level = 20, .floor = 12000});
    ASSERT_NE(floored, nullptr);
    const auto& white = floored->slots[kCalibrationWhiteSlot];
    // The floor lifts entry 0 from 0 to 12000 before scaling by 65280 / 25400, the entry-254
    // value, which gives 30840.
    EXPECT_EQ(white[0], 30840);     // 12000 x 65280 / 25400
    EXPECT_EQ(white[2032], 32640);  // 12700 x 65280 / 25400
    for (int e = 4064; e < 4080; ++e) EXPECT_EQ(white[e], 65280) << e;
    EXPECT_EQ(white[4080], 25500);
    // After flooring, the normalised curve must never fall between neighbouring indices below
    // 4064.
    for (int e = 1; e < 4064; ++e) ASSERT_GE(white[e], white[e - 1]) << e;

    // With codeIs1 or noFloor set, the floor is skipped: entry 0 stays 0. Entry 127 still scales
    // to 12700*65280/25400 = 32640.
    for (const OpenArgs& args : {OpenArgs{.white = 1, .level = 20, .floor = 12000, .codeIs1 = 1},
                                 OpenArgs{.white = 1, .level = 20, .floor = 12000, .noFloor = 1}}) {
        const CalibrationPtr unfloored = OpenOk(args);
        ASSERT_NE(unfloored, nullptr);
        EXPECT_EQ(unfloored->slots[kCalibrationWhiteSlot][0], 0);
        EXPECT_EQ(unfloored->slots[kCalibrationWhiteSlot][2032], 32640);
    }
}

// A white curve that falls after the input 254 would scale past 16 bits:
// such entries are held at 65535.
TEST_F(CalibrationTest, NormalisedWhiteIsHeldAt16Bits) {
    Curve256 w = fixtures::ConstantCurve(40000);
    w[254] = 20000;
    std::vector<Curve256> curves = Repeat(fixtures::IdentityCalibrationCurve(), 4);
    for (int k = 0; k < 5; ++k) curves.push_back(w);
    WriteFile(10, curves);
    const CalibrationPtr set = OpenOk({.white = 1});
    ASSERT_NE(set, nullptr);
    // 40000*65280/20000 = 130560 does not fit in 16 bits and is held at 65535. Entry 254 itself
    // scales to exactly 65280.
    EXPECT_EQ(set->slots[kCalibrationWhiteSlot][0], 65535);
    EXPECT_EQ(set->slots[kCalibrationWhiteSlot][4064], 65280);
    EXPECT_EQ(set->slots[kCalibrationWhiteSlot][4080], 40000);
}

TEST_F(CalibrationTest, MalformedFilesAreRefusedWithTheirCodes) {
    // Well-formed bytes: a version 6 file with four curves, and a version 10 file with nine, four
    // ink and five white. Each case edits a copy of one of them.
    const qzdata::Bytes good = qzdata::CalibrationFileBytes(6, Repeat(fixtures::IdentityCalibrationCurve(), 4));
    const qzdata::Bytes goodWhite =
        qzdata::CalibrationFileBytes(10, Repeat(fixtures::IdentityCalibrationCurve(), 9));
    struct Case {
        const char* what;
        qzdata::Bytes bytes;
        int white;
        int n;
        std::int32_t expected;
    };
    // Takes the bytes by value, so each case edits its own copy and the originals stay intact.
    auto with = [](qzdata::Bytes b, auto edit) {
        edit(b);
        return b;
    };
    // Header faults give kErrCalibrationHeader: a wrong version for the white setting, or a file
    // of 115 bytes. A truncated curve block, or fewer curves than inks, gives
    // kErrCalibrationContent. Bytes after the last curve read are ignored.
    const Case cases[] = {
        {"valid", good, 0, 4, 0},
        {"valid with white", goodWhite, 1, 4, 0},
        {"text", with(good, [](auto& b) { b[8] = 'c'; }), 0, 4, kErrCalibrationHeader},
        {"no zero in the text field", with(good, [](auto& b) { std::fill(b.begin() + 24, b.begin() + 32, 'x'); }), 0, 4, kErrCalibrationHeader},
        {"version 6 with white", good, 1, 4, kErrCalibrationHeader},
        {"version 10 without white", goodWhite, 0, 4, kErrCalibrationHeader},
        {"15 at offset 36", with(good, [](auto& b) { b[36] = 15; }), 0, 4, kErrCalibrationHeader},
        {"115 bytes", with(good, [](auto& b) { b.resize(115); }), 0, 4, kErrCalibrationHeader},
        {"last block one byte short", with(good, [](auto& b) { b.pop_back(); }), 0, 4, kErrCalibrationContent},
        {"last white block one byte short", with(goodWhite, [](auto& b) { b.pop_back(); }), 1, 4, kErrCalibrationContent},
        {"four curves for six inks", good, 0, 6, kErrCalibrationContent},
        {"blocks after the last read are ignored", with(good, [](auto& b) { b.resize(b.size() + 700, 0xAB); }), 0, 4, 0},
        {"no ink channels", good, 0, 0, kErrCalibrationAlloc},
        {"seven ink channels", good, 0, 7, kErrCalibrationAlloc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::WriteBytes(Path(), c.bytes);
        int error = 1;
        const CalibrationPtr set = Open({.n = c.n, .white = c.white}, &error);
        EXPECT_EQ(error, c.expected);
        // A set is returned exactly when the code is 0. No case may return both a set and an
        // error.
        EXPECT_EQ(set != nullptr, c.expected == 0);
    }
}

TEST_F(CalibrationTest, MissingFilesCannotBeOpened) {
    int error = 0;
    // With no calibration file written, opening fails with kErrCalibrationOpen.
    EXPECT_EQ(Open({}, &error), nullptr);
    EXPECT_EQ(error, kErrCalibrationOpen);

    WriteFile(6, Repeat(fixtures::IdentityCalibrationCurve(), 4));
    // With the calibration file present but the gamma file gone, opening also reports
    // kErrCalibrationOpen, not a content error.
    std::filesystem::remove(fixtures::DriverDirectory() / "QZK8n.ymcb");
    error = 0;
    EXPECT_EQ(Open({}, &error), nullptr);
    EXPECT_EQ(error, kErrCalibrationOpen);
}

TEST_F(CalibrationTest, GammaFileFaultsAreContentErrors) {
    WriteFile(6, Repeat(fixtures::IdentityCalibrationCurve(), 4));
    const std::vector<std::string> neutral = fixtures::NeutralGammaLines();
    struct Case {
        const char* what;
        std::string line5;  // replaces line 5
        std::int32_t expected;
    };
    // Exponents from 0.1 to 10 are accepted. An optional third number is checked only for being at
    // most 10, so a negative one passes. A line needs a comma. A piece holds at most 31
    // characters, so the 11 characters of "0,1.00,1.00" plus 20 blanks, with the LF, split into
    // two pieces and throw the line count off.
    const Case cases[] = {
        {"line without comma", "1.00", kErrCalibrationContent},
        {"exponent 0.05", "0,0.05,1.00", kErrCalibrationContent},
        {"exponent 10.5", "0,10.5,1.00", kErrCalibrationContent},
        {"second number 11", "1.0,11", kErrCalibrationContent},
        {"second number out of range", "0,1.00,11", kErrCalibrationContent},
        {"negative exponent", "0,-2.0,2.0", kErrCalibrationContent},
        {"nan", "0,nan", kErrCalibrationContent},
        {"non-number after the exponent", "0,1.0,abc", kErrCalibrationContent},
        {"huge exponent", "0,1e999", kErrCalibrationContent},
        {"nothing after the exponent", "0,1.0", 0},
        {"blanks after the exponent", "0,1.0  ", 0},
        {"negative second number", "0,1.0,-2.0", 0},
        {"limits", "0,0.1,10", 0},
        {"exponent form", "0,1e0,5e-1", 0},
        {"31 characters split the line", "0,1.00,1.00" + std::string(20, ' '), kErrCalibrationContent},
        {"30 characters fit", "0,1.00,1.00" + std::string(19, ' '), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = neutral;
        lines[5] = c.line5;
        WriteGamma(lines);
        int error = 1;
        const CalibrationPtr set = Open({}, &error);
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(set != nullptr, c.expected == 0);
    }
    // Ten lines are one too few.
    WriteGamma(std::vector<std::string>(neutral.begin(), neutral.begin() + 10));
    int error = 0;
    EXPECT_EQ(Open({}, &error), nullptr);
    EXPECT_EQ(error, kErrCalibrationContent);
}

TEST_F(CalibrationTest, GammaFileReadsAlikeWithCrLfOrLf) {
    std::vector<std::string> lines;
    for (int k = 0; k < 11; ++k) lines.push_back(qzdata::GammaLine(k - 5, 50 + 25 * k) + std::string(18, ' '));
    GammaTable crlf{}, lf{};
    const auto path = fixtures::DriverDirectory() / "QZK8n.ymcb";
    WriteGamma(lines, qzdata::LineEnd::CrLf);
    ASSERT_EQ(ReadGammaFile(path.string(), crlf), 0);
    WriteGamma(lines, qzdata::LineEnd::Lf);
    ASSERT_EQ(ReadGammaFile(path.string(), lf), 0);
    EXPECT_EQ(crlf, lf);
    EXPECT_EQ(crlf[0], 0.5);
    EXPECT_EQ(crlf[10], 3.0);
    // Without a newline after the last line.
    qzdata::Bytes bytes = qzdata::GammaFileBytes(lines, qzdata::LineEnd::Lf);
    // Drops the final LF, so the last line ends at end of file instead.
    bytes.pop_back();
    fixtures::WriteBytes(path, bytes);
    GammaTable unterminated{};
    ASSERT_EQ(ReadGammaFile(path.string(), unterminated), 0);
    EXPECT_EQ(unterminated, lf);
}

TEST_F(CalibrationTest, ApplyReplacesEachValueByItsSlotEntry) {
    std::vector<Curve256> curves;
    for (int c = 0; c < 4; ++c) {
        Curve256 curve{};
        // Curve c has entry i equal to 256*i + c + 1. The low offset tells which file curve a slot
        // came from.
        for (int i = 0; i < 256; ++i) curve[i] = static_cast<std::uint16_t>(256 * i + c + 1);
        curves.push_back(curve);
    }
    WriteFile(6, curves);
    const CalibrationPtr set = OpenOk({});
    ASSERT_NE(set, nullptr);

    constexpr int kWidth = 8;
    std::array<std::array<std::uint16_t, kWidth>, 5> lines{};
    // Every value starts as 0xBEEF, so any entry the call does not write keeps it.
    for (auto& line : lines) line.fill(0xBEEF);
    const std::array<std::uint16_t, 4> input = {0, 160, 4080, 5000};
    for (int c = 0; c < 4; ++c) std::copy(input.begin(), input.end(), lines[c].begin() + 2);
    std::uint16_t* ptrs[5] = {lines[0].data(), lines[1].data(), lines[2].data(), lines[3].data(),
                              lines[4].data()};
    ASSERT_EQ(YMApplyCalibration(set.get(), ptrs, 4, 2), 0);
    // Plane c holds file curve slot: black is file curve 3 (+4), yellow 2 (+3),
    // cyan 0 (+1), magenta 1 (+2).
    const std::array<int, 4> plus = {4, 3, 1, 2};
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(lines[c][0], 0xBEEF);
        EXPECT_EQ(lines[c][1], 0xBEEF);
        EXPECT_EQ(lines[c][2], plus[c]);
        // Input 160 is index 16*10, so it reads entry 10: 2560 plus the curve's offset. Inputs
        // 4080 and 5000 both read entry 255: 65280 plus the offset.
        EXPECT_EQ(lines[c][3], 2560 + plus[c]);
        EXPECT_EQ(lines[c][4], 65280 + plus[c]);
        EXPECT_EQ(lines[c][5], 65280 + plus[c]);  // above full ink reads the last entry
        EXPECT_EQ(lines[c][6], 0xBEEF);
    }
    for (std::uint16_t v : lines[4]) EXPECT_EQ(v, 0xBEEF);  // beyond the channel count
}

TEST(Calibration, ApplyWithoutASetFails) {
    std::uint16_t value = 7;
    std::uint16_t* lines[1] = {&value};
    // Null and the InvalidCalibration sentinel are both refused with kErrCalibrationMissing, and
    // the plane value stays 7.
    EXPECT_EQ(YMApplyCalibration(nullptr, lines, 1, 0), kErrCalibrationMissing);
    EXPECT_EQ(YMApplyCalibration(InvalidCalibration(), lines, 1, 0), kErrCalibrationMissing);
    EXPECT_EQ(value, 7);
    // Freeing null or the sentinel must be accepted without effect, since Open can hand back
    // either.
    FreeYMCalibration(nullptr);
    FreeYMCalibration(InvalidCalibration());
}

}  // namespace
}  // namespace rasterprep

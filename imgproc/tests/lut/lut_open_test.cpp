/*
 * Tests opening and closing a colour lookup table from the file named in the print parameters.
 * Each test writes a table file at path_ with the colour file fixtures. It then calls
 * OpenYMColorLut with print and job parameters and a channel count. A failed open returns
 * InvalidLutHandle() and a nonzero code. A successful open returns a handle whose table and flags
 * can be inspected before CloseYMColorLut. OpenCode runs that sequence and returns just the code.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "colourfile_fixtures/colourfile_fixtures.h"
#include "lut/color_lut.h"
#include "lut/lut_lookup.h"
#include "platform_testing/temp_root.h"

namespace rasterprep {
namespace {

// root_ is declared first, so the temporary root is built before and destroyed after the other
// members.
class LutOpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = (fixtures::DriverDirectory() / "test.ymr").string();
        // strcpy requires lutPath to have room for path_ and its terminator.
        std::strcpy(print_.lutPath, path_.c_str());
    }

    void Write(std::int32_t kind, int n) { fixtures::WriteLutFile(path_, kind, fixtures::GridAffineLut(n)); }

    // The open's code; the handle is closed again.
    std::int32_t OpenCode(int n) {
        // error starts nonzero, so a successful open must clear it to pass the check below.
        int error = 1;
        YMColorLutHandle* handle = OpenYMColorLut(print_, job_, n, &error);
        if (handle == InvalidLutHandle()) {
            EXPECT_NE(error, 0);
            return error;
        }
        EXPECT_EQ(error, 0);
        EXPECT_EQ(CloseYMColorLut(handle), 0);
        return error;
    }

    qz::testing::TempRoot root_;
    std::string path_;
    YMPrintParam print_{};
    YMJobParam job_{};
};

TEST_F(LutOpenTest, TheFileMustCarryTheKindTheJobNeeds) {
    struct Case {
        std::int32_t extraInk, white, kind, n;
    };
    // Each row pairs an extra-ink setting and white use with the one file kind accepted and its
    // channel count. Extra ink 0 or 3 without white gives kind 2 with 4 channels. White gives kind
    // 3 with 5. Extra ink 1 or 4 gives kind 4 with 6. Extra ink 2 with white gives kind 5 with 7.
    const Case cases[] = {{0, 0, 2, 4}, {3, 0, 2, 4}, {0, 1, 3, 5},
                          {1, 0, 4, 6}, {4, 0, 4, 6}, {2, 1, 5, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "extra " << c.extraInk << " white " << c.white);
        job_.extraInk = c.extraInk;
        print_.white.whiteUsed = c.white;
        // Every other kind from 1 to 6 must be refused with kErrLutHeader.
        for (std::int32_t kind = 1; kind <= 6; ++kind) {
            Write(kind, c.n);
            EXPECT_EQ(OpenCode(c.n), kind == c.kind ? 0 : kErrLutHeader) << "kind " << kind;
        }
    }
}

TEST_F(LutOpenTest, FileFaultsHaveTheirCodes) {
    const qzdata::Bytes good = qzdata::LutFileBytes(2, fixtures::GridAffineLut(4));
    struct Case {
        const char* what;
        std::size_t size;  // bytes of `good` kept (or more, zero-filled)
        std::size_t textByte;
        char text;
        std::int32_t expected;
    };
    // A longer file still opens, so trailing bytes are ignored. 116 bytes hold a header but no
    // grid and fail as short, while 115 bytes already fail at the header.
    const Case cases[] = {
        {"exact", good.size(), 0, 'T', 0},
        {"longer", good.size() + 9826, 0, 'T', 0},
        {"one byte short", good.size() - 1, 0, 'T', kErrLutShort},
        {"header only", 116, 0, 'T', kErrLutShort},
        {"115 bytes", 115, 0, 'T', kErrLutHeader},
        {"wrong text", good.size(), 8, 'l', kErrLutHeader},
        {"text without a zero", good.size(), 16, 'x', kErrLutHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qzdata::Bytes bytes = good;
        bytes.resize(c.size, 0);
        // Case 16 fills bytes 16 to 31 with 'x', so that text has no terminator; the other cases
        // write a single byte.
        if (c.textByte == 16) {
            std::memset(bytes.data() + 16, 'x', 16);
        } else {
            bytes[c.textByte] = static_cast<std::uint8_t>(c.text);
        }
        fixtures::WriteBytes(path_, bytes);
        EXPECT_EQ(OpenCode(4), c.expected);
    }
}

TEST_F(LutOpenTest, MissingFileAndChannelCounts) {
    // No file has been written yet, so the open fails.
    EXPECT_EQ(OpenCode(4), kErrLutOpen);
    print_.lutPath[0] = '\0';
    EXPECT_EQ(OpenCode(4), kErrLutOpen);
    std::memset(print_.lutPath, 'x', sizeof print_.lutPath);  // no terminator
    EXPECT_EQ(OpenCode(4), kErrLutOpen);
    std::strcpy(print_.lutPath, path_.c_str());
    Write(2, 8);
    // Channel counts 0 and 8 fail with kErrLutAlloc, while 1 and 7 open the same file.
    EXPECT_EQ(OpenCode(0), kErrLutAlloc);
    EXPECT_EQ(OpenCode(8), kErrLutAlloc);
    EXPECT_EQ(OpenCode(1), 0);
    EXPECT_EQ(OpenCode(7), 0);
}

// kErrLutSaturation, rather than kErrLutOpen, shows that the level is checked before the file is
// read.
TEST_F(LutOpenTest, SaturationOutOfRangeFailsBeforeAnyFile) {
    for (std::int32_t level : {41, -1}) {
        print_.saturation = level;
        EXPECT_EQ(OpenCode(4), kErrLutSaturation) << level;  // the file is missing too
    }
    Write(2, 4);
    print_.saturation = 40;
    // Level 40 opens when a chroma file with no curves is installed.
    fixtures::InstallChromaFile({});
    EXPECT_EQ(OpenCode(4), 0);
}

TEST_F(LutOpenTest, FlagsComeFromTheRecords) {
    Write(3, 5);
    print_.white.whiteUsed = 1;
    struct Case {
        std::int32_t blackOff, inkSelect, doubleSaturation, blackOnly;
    };
    // While white is used, doubleSaturation follows blackOff, and blackOnly is set for inkSelect 3
    // but not for 2.
    for (const Case& c : {Case{0, 0, 0, 0}, Case{1, 0, 1, 0}, Case{1, 3, 1, 1}, Case{0, 3, 0, 1},
                          Case{0, 2, 0, 0}}) {
        print_.blackOff = c.blackOff;
        job_.inkSelect = c.inkSelect;
        int error = 1;
        YMColorLutHandle* handle = OpenYMColorLut(print_, job_, 5, &error);
        ASSERT_EQ(error, 0);
        EXPECT_EQ(handle->white, 1);
        EXPECT_EQ(handle->blackOnly, c.blackOnly);
        EXPECT_EQ(handle->table->doubleSaturation, c.doubleSaturation);
        EXPECT_EQ(handle->table->channels, 5);
        EXPECT_EQ(CloseYMColorLut(handle), 0);
    }
    // Without white, blackOff asks for no double pass.
    Write(2, 4);
    print_.white.whiteUsed = 0;
    print_.blackOff = 1;
    int error = 1;
    YMColorLutHandle* handle = OpenYMColorLut(print_, job_, 4, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(handle->white, 0);
    EXPECT_EQ(handle->table->doubleSaturation, 0);
    EXPECT_EQ(CloseYMColorLut(handle), 0);
}

// Values above full ink would index past the calibration curves later.
TEST_F(LutOpenTest, GridValuesAreHeldAtFullInk) {
    std::vector<std::uint16_t> grid(4 * 4913, 5000);
    grid[1] = 4080;
    grid[2] = 17;
    fixtures::WriteLutFile(path_, 2, grid);
    int error = 1;
    YMColorLutHandle* handle = OpenYMColorLut(print_, job_, 4, &error);
    ASSERT_EQ(error, 0);
    // 5000 is held at 4080, while 4080 and 17 stay as written.
    EXPECT_EQ(handle->table->grid[0], 4080);
    EXPECT_EQ(handle->table->grid[1], 4080);
    EXPECT_EQ(handle->table->grid[2], 17);
    const std::uint8_t pixel[3] = {100, 150, 200};
    std::uint16_t values[4] = {};
    std::uint16_t* lines[4] = {&values[0], &values[1], &values[2], &values[3]};
    ASSERT_EQ(YMLutLookup(handle, pixel, lines, 1, 0), 0);
    // Channel 3 is 4080 at every point, and the weights sum to the divisor, so interpolation
    // returns it exactly.
    EXPECT_EQ(values[3], 4080);
    EXPECT_EQ(CloseYMColorLut(handle), 0);
}

// Identity Improve and Chroma curves keep the grid as the file has it.
TEST_F(LutOpenTest, AdjustmentLevelsKeepTheGrid) {
    Write(2, 4);
    qzdata::Curve256 identity{};
    for (std::size_t i = 0; i < identity.size(); ++i) identity[i] = static_cast<std::uint16_t>(4 * i);
    const std::string improve = (fixtures::DriverDirectory() / "test.ymia").string();
    fixtures::WriteImproveFile(improve, {identity, identity, identity, identity, identity});
    fixtures::InstallChromaFile({identity, identity, identity, identity});
    std::strcpy(print_.improvePath, improve.c_str());
    // Nonzero contrast and saturation levels with identity curves must still leave the grid equal
    // to the file's.
    print_.contrast = 20;
    print_.saturation = 15;
    int error = 1;
    YMColorLutHandle* handle = OpenYMColorLut(print_, job_, 4, &error);
    ASSERT_EQ(error, 0);
    const std::vector<std::uint16_t> expected = fixtures::GridAffineLut(4);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), handle->table->grid.get()));
    EXPECT_EQ(CloseYMColorLut(handle), 0);
}

TEST(LutClose, WithoutAHandleFails) {
    // Null and the invalid handle both fail with kErrLutClose.
    EXPECT_EQ(CloseYMColorLut(nullptr), kErrLutClose);
    EXPECT_EQ(CloseYMColorLut(InvalidLutHandle()), kErrLutClose);
}

}  // namespace
}  // namespace rasterprep

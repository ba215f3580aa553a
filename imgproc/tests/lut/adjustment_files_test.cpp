// Reading and blending the Improve (contrast) and Chroma (saturation) files.
#include <array>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "colourfile_fixtures/colourfile_fixtures.h"
#include "lut/foldins.h"
#include "platform_testing/temp_root.h"

namespace rasterprep {
namespace {

// Tk[i] = 4 min(255, i + 16 k): every curve differs from its neighbours.
qzdata::Curve256 ShiftCurve(int k) {
    // Each entry is 4 * min(255, i + 16k). For example, k = 1 and i = 10 gives 104. Entries with i
    // >= 240 saturate at 1020 for k = 1, and k = 0 is the identity ramp 4i.
    qzdata::Curve256 curve{};
    for (int i = 0; i < 256; ++i) curve[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(4 * std::min(255, i + 16 * k));
    return curve;
}

// An Improve file holds five curves for levels 0, 10, 20, 30 and 40.
std::array<qzdata::Curve256, 5> ShiftImprove() {
    return {ShiftCurve(0), ShiftCurve(1), ShiftCurve(2), ShiftCurve(3), ShiftCurve(4)};
}

// A Chroma file holds four curves for levels 10 to 40. Level 0 is the identity ramp, which the
// file does not store, so these start at shift 1.
std::array<qzdata::Curve256, 4> ShiftChroma() { return {ShiftCurve(1), ShiftCurve(2), ShiftCurve(3), ShiftCurve(4)}; }

class AdjustmentFileTest : public ::testing::Test {
protected:
    void SetUp() override { improve_ = (fixtures::DriverDirectory() / "test.ymia").string(); }

    // error starts at 1 so that a read which never writes it still shows as a failure. The check
    // ties a null curve to a nonzero code and a returned curve to 0.
    std::int32_t ImproveCode(int level = 10) {
        int error = 1;
        const auto curve = ReadYMImproveFile(improve_.c_str(), level, &error);
        EXPECT_EQ(curve == nullptr, error != 0);
        return error;
    }

    qz::testing::TempRoot root_;
    std::string improve_;
};

TEST_F(AdjustmentFileTest, FixtureFilesHaveTheirSizes) {
    fixtures::WriteImproveFile(improve_, ShiftImprove());
    fixtures::InstallChromaFile(ShiftChroma());
    // Both sizes are a 116-byte header plus 512 bytes for each 256-entry 16-bit curve: 116 + 5 *
    // 512 = 2676 for Improve and 116 + 4 * 512 = 2164 for Chroma.
    EXPECT_EQ(std::filesystem::file_size(improve_), 2676u);
    EXPECT_EQ(std::filesystem::file_size(fixtures::DriverDirectory() / "QZK8n.ymcp"), 2164u);
}

// Byte faults of a good file: size kept, and one byte changed (or none).
struct FileFault {
    const char* what;
    std::size_t size;
    std::size_t offset;
    std::uint8_t value;
    bool change;
    std::int32_t expected;
};

// Before any file is written, the read fails with the open code.
TEST_F(AdjustmentFileTest, ImproveFileFaultsHaveTheirCodes) {
    EXPECT_EQ(ImproveCode(), kErrImproveOpen);
    const qzdata::Bytes good = qzdata::ImproveFileBytes(ShiftImprove());
    // A file shorter than the 116-byte header fails on the header. A full header with any
    // shortfall in the curve data fails on the curve instead, even when only one byte is missing.
    const FileFault faults[] = {
        {"good", good.size(), 0, 0, false, 0},
        {"11 at 36", good.size(), 36, 11, true, kErrImproveHeader},
        {"8 at 32", good.size(), 32, 8, true, kErrImproveHeader},
        {"wrong text", good.size(), 3, 'x', true, kErrImproveHeader},
        {"chroma text", good.size(), 8, 'C', true, kErrImproveHeader},
        {"115 bytes", 115, 0, 0, false, kErrImproveHeader},
        {"header only", 116, 0, 0, false, kErrImproveCurve},
        {"one byte short", good.size() - 1, 0, 0, false, kErrImproveCurve},
    };
    for (const FileFault& f : faults) {
        SCOPED_TRACE(f.what);
        qzdata::Bytes bytes = good;
        bytes.resize(f.size);
        if (f.change) bytes[f.offset] = f.value;
        fixtures::WriteBytes(improve_, bytes);
        EXPECT_EQ(ImproveCode(), f.expected);
    }
    // A text filling all 32 bytes without a zero matches nothing.
    qzdata::Bytes bytes = good;
    // The text field is the first 32 bytes. Filling them all leaves no terminating zero, so the
    // text cannot match.
    std::memset(bytes.data(), 'T', 32);
    fixtures::WriteBytes(improve_, bytes);
    EXPECT_EQ(ImproveCode(), kErrImproveHeader);
    // No path, or one without a terminator in its field.
    EXPECT_EQ(ReadYMImproveFile(nullptr, 10, nullptr), nullptr);
}

// Level L blends curve L/10 with its neighbour in tenths. For example, level 15 takes half of T2
// and half of T1. Levels past 40 or below 0 extrapolate from the end pair, and integer division
// truncates. At level 45, entry 0 is (15 * 256 - 5 * 192) / 10 = 288.
TEST_F(AdjustmentFileTest, ImproveBlendsAndExtrapolates) {
    const auto t = ShiftImprove();
    fixtures::WriteImproveFile(improve_, t);
    struct Case {
        int level;
        int upper, lower, wUpper, wLower;  // (wUpper Tupper + wLower Tlower) / 10
    };
    const Case cases[] = {{0, 0, 0, 10, 0},  {10, 1, 1, 10, 0}, {15, 2, 1, 5, 5},  {5, 1, 0, 5, 5},
                          {40, 4, 4, 10, 0}, {45, 4, 3, 15, -5}, {33, 4, 3, 3, 7}, {-5, 1, 0, -5, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        int error = 1;
        const auto curve = ReadYMImproveFile(improve_.c_str(), c.level, &error);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(error, 0);
        for (std::size_t i = 0; i < 256; ++i) {
            const int expected = (c.wUpper * t[static_cast<std::size_t>(c.upper)][i] +
                                  c.wLower * t[static_cast<std::size_t>(c.lower)][i]) / 10;
            ASSERT_EQ((*curve)[i], static_cast<std::uint16_t>(expected)) << "entry " << i;
        }
    }
}

// For Chroma, only the field at offset 32 is checked. A changed byte at 36 still reads cleanly,
// unlike in the Improve file.
TEST_F(AdjustmentFileTest, ChromaFileFaultsHaveTheirCodes) {
    ToneCurve curve{};
    EXPECT_EQ(ReadYMChromaFile(curve, 10), kErrChromaOpen);
    const qzdata::Bytes good = qzdata::ChromaFileBytes(ShiftChroma());
    const FileFault faults[] = {
        {"good", good.size(), 0, 0, false, 0},
        {"2 at 32", good.size(), 32, 2, true, 0 + kErrChromaHeader},
        {"36 not read", good.size(), 36, 99, true, 0},
        {"wrong text", good.size(), 8, 'I', true, kErrChromaHeader},
        {"115 bytes", 115, 0, 0, false, kErrChromaHeader},
        {"one byte short", good.size() - 1, 0, 0, false, kErrChromaCurve},
    };
    for (const FileFault& f : faults) {
        SCOPED_TRACE(f.what);
        qzdata::Bytes bytes = good;
        bytes.resize(f.size);
        if (f.change) bytes[f.offset] = f.value;
        fixtures::WriteBytes(fixtures::DriverDirectory() / "QZK8n.ymcp", bytes);
        EXPECT_EQ(ReadYMChromaFile(curve, 10), f.expected);
    }
}

// Chroma blends between the identity ramp 4i at level 0 and the file's curves, which stand for
// levels 10, 20, 30 and 40. Level 5, entry 0, gives (5 * 64 + 0) / 10 = 32. Level 30 is exactly
// t[2], and level 25 is midway between t[1] and t[2].
TEST_F(AdjustmentFileTest, ChromaBlendsFromTheIdentityRamp) {
    const auto t = ShiftChroma();
    fixtures::InstallChromaFile(t);
    ToneCurve curve{};
    ASSERT_EQ(ReadYMChromaFile(curve, 5), 0);
    for (std::size_t i = 0; i < 256; ++i) ASSERT_EQ(curve[i], (5 * t[0][i] + 20 * i) / 10) << i;
    ASSERT_EQ(ReadYMChromaFile(curve, 0), 0);
    for (std::size_t i = 0; i < 256; ++i) ASSERT_EQ(curve[i], 4 * i) << i;
    ASSERT_EQ(ReadYMChromaFile(curve, 30), 0);
    EXPECT_EQ(curve, t[2]);
    ASSERT_EQ(ReadYMChromaFile(curve, 25), 0);
    for (std::size_t i = 0; i < 256; ++i) ASSERT_EQ(curve[i], (5 * t[2][i] + 5 * t[1][i]) / 10) << i;
}

}  // namespace
}  // namespace rasterprep

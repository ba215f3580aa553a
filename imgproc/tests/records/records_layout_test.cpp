// The records cross a module boundary: their sizes and offsets are fixed. The
// header asserts every one at compile time; this test reports the figures the
// host side depends on most by name.
#include <cstddef>
#include <string_view>

#include <gtest/gtest.h>

#include "imgproc/rasterprep.h"

namespace {

// A label, the size or offset measured here, and the figure the binary interface requires.
struct LayoutCase {
    std::string_view what;
    std::size_t actual;
    std::size_t expected;
};

TEST(RecordLayout, SizesAndOffsetsMatchTheBinaryInterface) {
    // Nested offsets are sums of their parts: white.chokeWhite is 24 + 104 = 128, and
    // hostInfo.pcInfo is 1824 + 16 = 1840. hostInfo at 1824 plus its 76 bytes ends exactly at the
    // 1900-byte size of YMPrintParam.
    const LayoutCase cases[] = {
        {"sizeof PlatenEntry", sizeof(PlatenEntry), 52},
        {"sizeof YMJobParam", sizeof(YMJobParam), 388},
        {"sizeof RESOLUTION", sizeof(RESOLUTION), 8},
        {"sizeof YMWhiteParam", sizeof(YMWhiteParam), 108},
        {"sizeof PC_INFO", sizeof(PC_INFO), 58},
        {"sizeof YMHostInfo", sizeof(YMHostInfo), 76},
        {"sizeof YMPrintParam", sizeof(YMPrintParam), 1900},
        {"sizeof BITMAPINFOHEADER", sizeof(BITMAPINFOHEADER), 40},
        {"YMJobParam.platen", offsetof(YMJobParam, platen), 8},
        {"YMJobParam.jobName", offsetof(YMJobParam, jobName), 209},
        {"YMJobParam.headMoveMode", offsetof(YMJobParam, headMoveMode), 340},
        {"YMJobParam.withRoll", offsetof(YMJobParam, withRoll), 384},
        {"YMPrintParam.white", offsetof(YMPrintParam, white), 24},
        {"YMPrintParam.calibrationPath", offsetof(YMPrintParam, calibrationPath), 204},
        {"YMPrintParam.inkLimit", offsetof(YMPrintParam, inkLimit), 984},
        {"YMPrintParam.inkLimitCurve", offsetof(YMPrintParam, inkLimitCurve), 1000},
        {"YMPrintParam.transferPath", offsetof(YMPrintParam, transferPath), 1016},
        {"YMPrintParam.whiteCurveMode", offsetof(YMPrintParam, whiteCurveMode), 1276},
        {"YMPrintParam.rawPath", offsetof(YMPrintParam, rawPath), 1292},
        {"YMPrintParam.bh13TablePath", offsetof(YMPrintParam, bh13TablePath), 1556},
        {"YMPrintParam.planeMask", offsetof(YMPrintParam, planeMask), 1816},
        {"YMPrintParam.hostInfo", offsetof(YMPrintParam, hostInfo), 1824},
        {"YMPrintParam.white.chokeWhite", offsetof(YMPrintParam, white.chokeWhite), 104 + 24},
        {"YMWhiteParam.chokeWhite", offsetof(YMWhiteParam, chokeWhite), 104},
        {"YMHostInfo.pcInfo", offsetof(YMHostInfo, pcInfo), 16},
        {"YMPrintParam.hostInfo.pcInfo", offsetof(YMPrintParam, hostInfo.pcInfo), 1824 + 16},
    };
    // EXPECT rather than ASSERT, so one run reports every wrong figure, each under its label.
    for (const LayoutCase& c : cases) {
        EXPECT_EQ(c.actual, c.expected) << c.what;
    }
}

}  // namespace

/*
 * Drives SetOemDevField with text assignments: a field name or @ with a byte offset, then a
 * decimal or 0x value. Each test reads the result back from raw bytes. An empty return means
 * accepted, and any refusal must leave every byte of the OEMDEV as it was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drvcommon/oemdevfields.h"

namespace {

TEST(OemDevFields, SetByNameOrOffset) {
    OEMDEV dev;
    std::memset(&dev, 0, sizeof dev);
    struct Row {
        const char* text;
        std::size_t offset;
        std::int32_t value;
    };
    // 0xFFFFFFFF lands as -1, the same 32-bit pattern, and 0x10 at @2540 lands as 16.
    const std::vector<Row> rows = {{"resolution=2", 732, 2},      {"platenIndex=-1", 736, -1},
                                   {"@764=1", 764, 1},           {"@2540=0x10", 2540, 16},
                                   {"transparentColor=0xFFFFFF", 304, 0xFFFFFF},
                                   {"balanceCyan=-5", 656, -5}, {"@12=0xFFFFFFFF", 12, -1},
                                   // A second minus after the sign has always been taken.
                                   {"balanceMagenta=+-5", 660, -5}};
    for (const Row& r : rows) {
        EXPECT_EQ(SetOemDevField(dev, r.text), "") << r.text;
        std::int32_t v;
        std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(&dev) + r.offset, 4);
        EXPECT_EQ(v, r.value) << r.text;
    }
    EXPECT_EQ(SetOemDevField(dev, "transferPath=C:\\m.ymtr"), "");
    EXPECT_STREQ(dev.transferPath, "C:\\m.ymtr");
}

TEST(OemDevFields, RefusedAssignmentsChangeNothing) {
    OEMDEV dev;
    std::memset(&dev, 0x5A, sizeof dev);
    OEMDEV before;
    std::memcpy(&before, &dev, sizeof dev);
    // The refused forms are an unknown name, no '=', an empty value, trailing text, a value past
    // 32 bits, offsets 8, 766 and 2572, a non-numeric offset, and the names dwSize, padding270 and
    // driverUI.
    for (const char* bad : {"colour=1", "resolution", "resolution=", "resolution=2x", "resolution=3000000000",
                            "@8=1", "@766=1", "@2572=1", "@x=1", "dwSize=1", "padding270=0", "driverUI=1"})
        EXPECT_NE(SetOemDevField(dev, bad), "") << bad;
    EXPECT_NE(SetOemDevField(dev, "transferPath=" + std::string(260, 'p')), "");
    // Comparing against the copy taken from the 0x5A fill proves that no refused call wrote even
    // part of a value.
    EXPECT_EQ(std::memcmp(&dev, &before, sizeof dev), 0);
}

}  // namespace

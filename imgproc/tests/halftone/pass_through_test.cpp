#include "halftone/pass_through.h"

#include <vector>

#include <gtest/gtest.h>

#include "halftone_kit.h"

namespace rasterprep {
namespace {

using halftone_test::EngineArgs;
using halftone_test::Lines;

struct Case {
    const char* name;
    std::int32_t xMode;
    std::vector<std::uint16_t> levels;
    std::vector<std::uint8_t> bytes;  // after a 0xAA prefill
};

// Dot k of a byte sits at bits 7 - 2k and 6 - 2k; levels of 0x4000 and more
// are the largest dot, not a code that spills into the next field.
TEST(PassThroughTest, LevelsBecomeDotCodes) {
    const Case cases[] = {
        {"codes 0 to 3", 0, {0, 0x1000, 0x2000, 0x3000}, {0x1B}},
        {"top of each code", 0, {0x0FFF, 0x1FFF, 0x2FFF, 0x3FFF}, {0x1B}},
        {"double width", 3, {0x1000, 0x3000}, {0x5F}},
        {"full ink stays 3", 0, {0xFF00, 0xFF00, 0xFF00, 0xFF00}, {0xFF}},
        {"half ink stays 3", 0, {0x8000, 0x8000, 0x8000, 0x8000}, {0xFF}},
        {"high levels beside low ones", 0, {0xFF00, 0, 0x8000, 0x1000}, {0xCD}},
        {"double width, high levels", 3, {0xFF00, 0x4000}, {0xFF}},
        {"six pixels: the last two stay unwritten",
         0,
         {0x1000, 0x1000, 0x1000, 0x1000, 0x3000, 0x3000},
         {0x55, 0xAA}},
        {"double width, three pixels", 3, {0x2000, 0x1000, 0x3000}, {0xA5, 0xAA}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineArgs args;
        args.type = PassThrough4;
        args.planes = 2;
        args.xMode = c.xMode;
        args.width = static_cast<std::int32_t>(c.levels.size());
        auto engine = halftone_test::Open(args);
        ASSERT_TRUE(engine);
        Lines lines(2, args.width, static_cast<std::int32_t>(c.bytes.size()));
        lines.SetAll(c.levels);
        lines.FillOut(0xAA);
        ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 1), 0);
        EXPECT_EQ(lines.Bytes(0), c.bytes);
        EXPECT_EQ(lines.Bytes(1), c.bytes);
    }
}

}  // namespace
}  // namespace rasterprep

// The choke allocates nothing once made. Its program counts allocations
// with the shared counter, which replaces the global operator new.
#include <gtest/gtest.h>

#include "choke/choke_page.h"
#include "choke/cut_white_impl.h"
#include "lines/line_set.h"
#include "platform_testing/alloc_counter.h"

namespace rasterprep::testing {
namespace {

TEST(CutWhiteAlloc, NoneAfterConstruction) {
    constexpr std::int32_t kWidth = 300;
    LineSet lines(LineSetShape{8, kWidth, 5, 4, true});
    for (std::int32_t y = 0; y < lines.size(); ++y) {
        for (std::int32_t x = 0; x < kWidth; ++x) {
            Plane16(lines[y], 4)[static_cast<std::size_t>(x)] = (x + y) % 5 == 0 ? 0 : 40000;
            Plane16(lines[y], (x / 7) % 4)[static_cast<std::size_t>(x)] = (x * y) % 3 == 0 ? 0 : 9000;
        }
    }
    CutWhiteImpl choke(ChokeSettings(3, 3, 8, 8), kWidth);
    const long before = qz::testing::AllocationCount();
    for (int i = 0; i < 1000; ++i) {
        choke.PushLine(i % 9 == 4 ? nullptr : &lines[i % 8]);
        choke.CutLine(lines[(i + 3) % 8]);
    }
    EXPECT_EQ(qz::testing::AllocationCount() - before, 0);
}

}  // namespace
}  // namespace rasterprep::testing

// The allocation counter replaces every form of new and delete: each one
// counts, and each pairs with its delete under the sanitizers (a form left to
// the runtime would be freed by this allocator and reported as a mismatch).
#include "platform_testing/alloc_counter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>

namespace {

struct alignas(64) Wide {
    unsigned char bytes[64];
};

// A pointer the optimiser must take as used: a new-expression whose result
// goes nowhere else may be left out altogether, and its count with it.
template <class T>
T* Kept(T* p) {
    asm volatile("" : : "r"(p) : "memory");
    return p;
}

TEST(AllocCounterTest, EveryFormOfNewCountsAndPairsWithItsDelete) {
    const long before = qz::testing::AllocationCount();

    delete Kept(new int(1));
    delete[] Kept(new int[3]);
    delete Kept(new (std::nothrow) int(2));
    delete[] Kept(new (std::nothrow) int[4]);

    Wide* wide = new Wide();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % alignof(Wide), 0u);
    delete wide;
    Wide* wides = new Wide[3];
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wides) % alignof(Wide), 0u);
    delete[] wides;
    Wide* quiet = new (std::nothrow) Wide();
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(quiet) % alignof(Wide), 0u);
    delete quiet;

    EXPECT_EQ(qz::testing::AllocationCount() - before, 7);
}

TEST(AllocCounterTest, PeakBytesKeepTheMostHeldUntilReset) {
    qz::testing::ResetPeakBytes();
    const long long live = qz::testing::LiveBytes();
    constexpr std::size_t kBlock = 1 << 20;
    {
        const auto block = std::make_unique<unsigned char[]>(kBlock);
        const auto wide = std::make_unique<Wide[]>(kBlock / sizeof(Wide));
        EXPECT_GE(qz::testing::LiveBytes() - live, static_cast<long long>(2 * kBlock));
    }
    EXPECT_EQ(qz::testing::LiveBytes(), live);
    EXPECT_GE(qz::testing::PeakBytes() - live, static_cast<long long>(2 * kBlock));
    EXPECT_LT(qz::testing::PeakBytes() - live, static_cast<long long>(3 * kBlock));

    qz::testing::ResetPeakBytes();
    EXPECT_EQ(qz::testing::PeakBytes(), live);
}

}  // namespace

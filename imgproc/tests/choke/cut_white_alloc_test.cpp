// The choke allocates nothing once made. This file replaces the global
// operator new of its test program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "choke/choke_page.h"
#include "choke/cut_white_impl.h"
#include "lines/line_set.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void* Allocate(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 1000; ++i) {
        choke.PushLine(i % 9 == 4 ? nullptr : &lines[i % 8]);
        choke.CutLine(lines[(i + 3) % 8]);
    }
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
}

}  // namespace
}  // namespace rasterprep::testing

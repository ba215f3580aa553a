// Kept apart from the code it counts, so that no caller sees the malloc
// behind its operator new. Every form of new and delete is replaced, so that
// no pair mixes this allocator with the runtime's (a sanitizer reports such a
// pair as a mismatch).
#include "platform_testing/alloc_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Counts every call to any form of operator new, including those that fail and the nothrow forms;
// relaxed ordering is enough because only the running total is read.
std::atomic<long> g_allocations{0};
// Bytes currently held, measured with malloc_usable_size rather than the size asked for, so a
// 10-byte new may add 16 or 24 here.
std::atomic<long long> g_live{0};
// The highest value g_live has reached since start or since the last ResetPeakBytes.
std::atomic<long long> g_peak{0};

// Adds the block's usable size to the live total, then raises the peak. On failure
// compare_exchange_weak reloads `peak`, so the loop ends once the peak is at least `live`, even
// when another thread raised it higher meanwhile. A null block leaves the byte counts alone.
void* Counted(void* p) noexcept {
    if (p == nullptr) return p;
    const auto size = static_cast<long long>(malloc_usable_size(p));
    const long long live = g_live.fetch_add(size) + size;
    long long peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return p;
}

// Subtracts the same usable size that Counted added, so the live total returns to its earlier
// value; the size must be read before free, while the block is still allocated.
void Release(void* p) noexcept {
    if (p == nullptr) return;
    g_live.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}

void* TryAllocate(std::size_t size) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-byte request asks malloc for 1 byte, so a successful new always gets a real, distinct
    // block.
    return Counted(std::malloc(size == 0 ? 1 : size));
}

void* Allocate(std::size_t size) {
    if (void* p = TryAllocate(size)) return p;
    throw std::bad_alloc();
}

// aligned_alloc wants a size that is a multiple of the alignment.
void* TryAllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t>(alignment);
    // Rounds the size up to a multiple of the alignment: size 10 with alignment 16 gives 16, size
    // 33 gives 48, size 0 gives 16.
    const std::size_t rounded = size == 0 ? align : (size + align - 1) / align * align;
    // When size + align - 1 wraps around, the rounded value comes out smaller than size; returning
    // null makes the throwing form raise bad_alloc.
    if (rounded < size) return nullptr;
    return Counted(std::aligned_alloc(align, rounded));
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    if (void* p = TryAllocateAligned(size, alignment)) return p;
    throw std::bad_alloc();
}

}  // namespace

namespace qz::testing {

long AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }
long long LiveBytes() { return g_live.load(); }
long long PeakBytes() { return g_peak.load(); }
// The peak restarts at the bytes held now, not at zero, so PeakBytes minus LiveBytes afterwards
// measures the growth from this point.
void ResetPeakBytes() { g_peak.store(g_live.load()); }

}  // namespace qz::testing

// Throwing forms turn a null block into bad_alloc; the nothrow forms below return the null itself.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
// The sized forms ignore the size, because Release reads the real size from the block itself.
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return TryAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return TryAllocate(size); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

// Aligned blocks come from aligned_alloc and are released with the same free as the rest.
void* operator new(std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return TryAllocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return TryAllocateAligned(size, a);
}
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }

#include "whitetable/white_cache.h"

#include <sys/mman.h>

namespace rasterprep {

namespace {

constexpr std::size_t kBytes = WhitePercentCache::kEntries * sizeof(std::uint16_t);  // 32 MiB
constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

// The entries get a mapping of their own: zero pages that the system fills
// in only as colours are stored, so a job that sees few colours touches
// little of the 32 MiB, and no zeroing pass is needed. The mapping is
// aligned to 2 MiB and asked for large pages: the colours of an image lie
// scattered over the whole table, and with 4 KiB pages nearly every lookup
// would miss the TLB (a large page covers a million colours).
bool WhitePercentCache::Allocate() {
    void* mapping = mmap(nullptr, kBytes + kHugePage, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return false;
    const auto start = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    // Give back the parts before and after the aligned 32 MiB.
    if (aligned > start) munmap(mapping, aligned - start);
    const std::uintptr_t end = aligned + kBytes;
    const std::uintptr_t mappingEnd = start + kBytes + kHugePage;
    if (mappingEnd > end) munmap(reinterpret_cast<void*>(end), mappingEnd - end);
    void* entries = reinterpret_cast<void*>(aligned);
    madvise(entries, kBytes, MADV_HUGEPAGE);  // a hint: without it the pages stay small
    entries_.reset(static_cast<std::uint16_t*>(entries));
    return true;
}

void WhitePercentCache::Unmapper::operator()(std::uint16_t* entries) const {
    munmap(entries, kBytes);
}

}  // namespace rasterprep

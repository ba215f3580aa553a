/*
 * Scoped test fakes that swap the OS-version, CPUID, memory-status and command-line sources for
 * fixed answers. Each constructor installs a lambda through the matching Replace*Source call and
 * keeps the source that call returns, and each destructor hands that source back. Since every
 * restore puts back exactly the source its constructor displaced, nested fakes must end in reverse
 * order of creation, which ordinary scope nesting gives. VendorLeaves builds the CPUID leaves a
 * ScopedCpuid can serve for a given vendor string.
 */
#include "platform_testing/sysinfo_fakes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qz::testing {
namespace {

// Assembles four bytes as a little-endian value whatever the host's byte order, e.g. bytes
// 'A','B','C','D' give 0x44434241.
std::uint32_t LoadLe32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
}

}  // namespace

ScopedOsVersion::ScopedOsVersion(std::optional<win::OSVERSIONINFOEXW> record)
    : previous_(ReplaceOsVersionSource([record] { return record; })) {}

ScopedOsVersion::~ScopedOsVersion() { ReplaceOsVersionSource(std::move(previous_)); }

ScopedCpuid::ScopedCpuid(CpuidLeaves leaves)
    : previous_(ReplaceCpuidSource([leaves = std::move(leaves)](std::uint32_t leaf) {
          // Leaves missing from the map read as all-zero registers rather than failing.
          const auto found = leaves.find(leaf);
          return found != leaves.end() ? found->second : CpuidRegs{};
      })) {}

ScopedCpuid::~ScopedCpuid() { ReplaceCpuidSource(std::move(previous_)); }

CpuidLeaves VendorLeaves(std::string_view vendor) {
    // Zero-filled, so a vendor shorter than 12 chars leaves trailing zero bytes, and a longer one
    // is cut at 12.
    char id[12] = {};
    std::memcpy(id, vendor.data(), std::min(vendor.size(), sizeof id));
    // Highest basic leaf 0x16, a recent processor's; the vendor id is EBX,
    // EDX, ECX in that order.
    return {{0x0u, {0x16u, LoadLe32(id), LoadLe32(id + 8), LoadLe32(id + 4)}},
            {0x80000000u, {0x80000000u, 0, 0, 0}}};
}

ScopedMemoryStatus::ScopedMemoryStatus(std::optional<MemoryBytes> bytes)
    : previous_(ReplaceMemorySource([bytes]() -> std::optional<win::MEMORYSTATUSEX> {
          // An empty optional fakes a failed memory query.
          if (!bytes) return std::nullopt;
          win::MEMORYSTATUSEX m{};
          m.dwLength = sizeof m;
          m.ullTotalPhys = bytes->totalPhys;
          m.ullAvailPhys = bytes->availPhys;
          // The page-file figures simply mirror physical memory.
          m.ullTotalPageFile = bytes->totalPhys;
          m.ullAvailPageFile = bytes->availPhys;
          // A fixed total of 2^47 bytes, 128 TiB, whatever the bytes given.
          m.ullTotalVirtual = std::uint64_t{1} << 47;
          m.ullAvailVirtual = bytes->availVirtual;
          return m;
      })) {}

ScopedMemoryStatus::~ScopedMemoryStatus() { ReplaceMemorySource(std::move(previous_)); }

ScopedCommandLine::ScopedCommandLine(std::vector<std::u16string> args)
    : previous_(ReplaceCommandLineSource([args = std::move(args)] { return args; })) {}

ScopedCommandLine::~ScopedCommandLine() { ReplaceCommandLineSource(std::move(previous_)); }

}  // namespace qz::testing

/*
 * Turns /proc text into the figures the platform reports. KilobyteField and CpuModelName scan
 * "key: value" lines through ForEachField, SplitNulTerminated cuts a command line into its
 * strings, and BrandCpuid serves a brand string back as CPUID register words. MemoryStatus
 * combines meminfo and status fields into a MEMORYSTATUSEX. Every parser takes text rather than a
 * path, so only ReadFile touches the file system.
 */
#include "procfs.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

namespace qz::procfs {
namespace {

// The brand string's length: three leaves of 16 bytes each.
constexpr std::size_t kBrandBytes = 48;
constexpr std::uint32_t kBrandFirstLeaf = 0x80000002u;
constexpr std::uint32_t kBrandLastLeaf = 0x80000004u;
constexpr std::uint32_t kMaxExtendedLeaf = 0x80000000u;
// The user half of a 48-bit virtual address space.
constexpr std::uint64_t kUserAddressSpace = std::uint64_t{1} << 47;

// A string of only spaces and tabs trims to an empty view.
std::string_view TrimSpaces(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// Calls f(key, value) for each "key: value" line, both trimmed; stops when f
// returns true.
template <class F>
void ForEachField(std::string_view text, F f) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const auto colon = line.find(':');
        // Lines without a colon are skipped, not treated as the end of the fields.
        if (colon == std::string_view::npos) continue;
        if (f(TrimSpaces(line.substr(0, colon)), TrimSpaces(line.substr(colon + 1)))) return;
    }
}

// Byte 0 becomes the lowest byte: {0x41,0x42,0x43,0x44} reads as 0x44434241.
std::uint32_t LoadLe32(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

}  // namespace

std::optional<std::string> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file still gives an empty string; only badbit on the input stream fails the read.
    if (in.bad()) return std::nullopt;
    return std::move(text).str();
}

std::optional<std::uint64_t> KilobyteField(std::string_view text, std::string_view key) {
    std::optional<std::uint64_t> bytes;
    ForEachField(text, [&](std::string_view k, std::string_view value) {
        if (k != key) return false;
        std::uint64_t kb = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), kb);
        // A value without leading digits leaves end at its start, so ec reports the failure.
        const auto unit = TrimSpaces(value.substr(static_cast<std::size_t>(end - value.data())));
        // The bound keeps kb * 1024 from wrapping: "2048 kB" gives 2097152. A first matching line
        // that fails still stops the search, leaving nullopt.
        if (ec == std::errc{} && unit == "kB" && kb <= UINT64_MAX / 1024) {
            bytes = kb * 1024;
        }
        return true;
    });
    return bytes;
}

std::vector<std::string> SplitNulTerminated(std::string_view text) {
    std::vector<std::string> parts;
    while (!text.empty()) {
        const auto end = text.find('\0');
        // A trailing NUL adds no empty string after it: "a\0b\0" gives "a","b", while "a\0\0b"
        // gives "a","","b".
        parts.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return parts;
}

std::string CpuModelName(std::string_view cpuinfo) {
    std::string name;
    ForEachField(cpuinfo, [&](std::string_view key, std::string_view value) {
        if (key != "model name") return false;
        // Only the first "model name" counts; the lines of later processors are not read.
        name = value.substr(0, kBrandBytes);
        return true;
    });
    return name;
}

CpuidRegs BrandCpuid(std::string_view brand, std::uint32_t leaf) {
    if (leaf == kMaxExtendedLeaf) return {kBrandLastLeaf, 0, 0, 0};
    if (leaf < kBrandFirstLeaf || leaf > kBrandLastLeaf) return {};
    // Each brand leaf carries 16 bytes of the string, EAX, EBX, ECX, EDX,
    // each register little-endian.
    unsigned char bytes[kBrandBytes] = {};
    std::memcpy(bytes, brand.data(), std::min(brand.size(), kBrandBytes));
    // Leaf 0x80000003 takes bytes 16 to 31: EAX from 16, EBX from 20, ECX from 24 and EDX from 28.
    const unsigned char* p = bytes + 16 * (leaf - kBrandFirstLeaf);
    return {LoadLe32(p), LoadLe32(p + 4), LoadLe32(p + 8), LoadLe32(p + 12)};
}

std::optional<win::MEMORYSTATUSEX> MemoryStatus(std::string_view meminfo,
                                                std::string_view status,
                                                std::uint64_t addressSpaceLimit) {
    const auto total = KilobyteField(meminfo, "MemTotal");
    if (!total) return std::nullopt;
    // Available memory and free swap are capped at their totals, and a missing one counts as 0.
    const auto avail = std::min(*total, KilobyteField(meminfo, "MemAvailable").value_or(0));
    const auto swapTotal = KilobyteField(meminfo, "SwapTotal").value_or(0);
    const auto swapFree = std::min(swapTotal, KilobyteField(meminfo, "SwapFree").value_or(0));

    win::MEMORYSTATUSEX m{};
    m.dwLength = sizeof m;
    // Used share in whole percent, truncated: 8 GiB total with 2 GiB available gives 75.
    m.dwMemoryLoad =
        *total == 0 ? 0
                    : static_cast<std::uint32_t>(static_cast<double>(*total - avail) * 100.0 /
                                                 static_cast<double>(*total));
    m.ullTotalPhys = *total;
    m.ullAvailPhys = avail;
    // The page-file figures add swap to physical memory.
    m.ullTotalPageFile = *total + swapTotal;
    m.ullAvailPageFile = avail + swapFree;
    m.ullTotalVirtual = std::min(addressSpaceLimit, kUserAddressSpace);
    const auto used = KilobyteField(status, "VmSize").value_or(0);
    // A VmSize above the limit leaves 0 available instead of wrapping.
    m.ullAvailVirtual = m.ullTotalVirtual > used ? m.ullTotalVirtual - used : 0;
    m.ullAvailExtendedVirtual = 0;
    return m;
}

}  // namespace qz::procfs

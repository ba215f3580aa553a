// Reading the kernel's /proc text files that the system information comes
// from. The parsers take the file text, so they work on fixtures as well.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sysinfo.h"

namespace qz::procfs {

// The whole content of a /proc file (whose reported size is 0), or nullopt
// when it cannot be read.
std::optional<std::string> ReadFile(const char* path);

// The value of a "Key:   1234 kB" line of /proc/meminfo or /proc/<pid>/status
// in bytes; nullopt when the key is missing or its value is not a number of
// kB.
std::optional<std::uint64_t> KilobyteField(std::string_view text, std::string_view key);

// The NUL-terminated strings of /proc/self/cmdline, empty ones kept; a last
// string without its terminator counts too.
std::vector<std::string> SplitNulTerminated(std::string_view text);

// The first "model name" of /proc/cpuinfo, cut to 48 bytes; empty when none.
std::string CpuModelName(std::string_view cpuinfo);

// The CPUID answer of a processor whose brand string is `brand` (cut to 48
// bytes, zero-padded) and that has no other leaves: leaf 0x80000000 reports
// 0x80000004 as the highest extended leaf; every other leaf reads as zero.
CpuidRegs BrandCpuid(std::string_view brand, std::uint32_t leaf);

// Memory figures from the texts of /proc/meminfo and /proc/self/status and
// the process's address-space limit (RLIMIT_AS, RLIM_INFINITY for none). The
// process's address space is min(limit, 2^47), the user half of a 48-bit
// address space; the available part is that minus VmSize, never below 0.
// nullopt when MemTotal is missing.
std::optional<win::MEMORYSTATUSEX> MemoryStatus(std::string_view meminfo,
                                                std::string_view status,
                                                std::uint64_t addressSpaceLimit);

}  // namespace qz::procfs

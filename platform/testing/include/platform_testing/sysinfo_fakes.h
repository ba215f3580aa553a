// Scoped replacements of the system-information sources. Each installs its
// answer process-wide on construction and puts back the source it replaced
// on destruction; nest them and destroy them in reverse order.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sysinfo.h"

namespace qz::testing {

// RtlGetVersion answers `record`; nullopt makes the function missing.
class ScopedOsVersion {
public:
    explicit ScopedOsVersion(std::optional<win::OSVERSIONINFOEXW> record);
    ~ScopedOsVersion();
    ScopedOsVersion(const ScopedOsVersion&) = delete;
    ScopedOsVersion& operator=(const ScopedOsVersion&) = delete;

private:
    OsVersionSource previous_;
};

using CpuidLeaves = std::map<std::uint32_t, CpuidRegs>;

// CPUID answers the given leaves; any other leaf reads as all zero.
class ScopedCpuid {
public:
    explicit ScopedCpuid(CpuidLeaves leaves);
    ~ScopedCpuid();
    ScopedCpuid(const ScopedCpuid&) = delete;
    ScopedCpuid& operator=(const ScopedCpuid&) = delete;

private:
    CpuidSource previous_;
};

// The leaves of a processor without a brand string whose leaf 0 holds the
// 12-character `vendor` (EBX, EDX, ECX); 0x80000000 reports no extended leaf.
CpuidLeaves VendorLeaves(std::string_view vendor);

// GlobalMemoryStatusEx reports these byte counts (the others derived: no swap,
// an address space of 2^47 bytes); or fails, with std::nullopt.
struct MemoryBytes {
    std::uint64_t totalPhys = 0;
    std::uint64_t availPhys = 0;
    std::uint64_t availVirtual = 0;
};
class ScopedMemoryStatus {
public:
    explicit ScopedMemoryStatus(std::optional<MemoryBytes> bytes);
    ~ScopedMemoryStatus();
    ScopedMemoryStatus(const ScopedMemoryStatus&) = delete;
    ScopedMemoryStatus& operator=(const ScopedMemoryStatus&) = delete;

private:
    MemorySource previous_;
};

// The process's arguments read as `args`.
class ScopedCommandLine {
public:
    explicit ScopedCommandLine(std::vector<std::u16string> args);
    ~ScopedCommandLine();
    ScopedCommandLine(const ScopedCommandLine&) = delete;
    ScopedCommandLine& operator=(const ScopedCommandLine&) = delete;

private:
    CommandLineSource previous_;
};

}  // namespace qz::testing

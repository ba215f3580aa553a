// What the process learns about its host: the operating-system version
// record, processor identification, memory figures, its command line and the
// files its modules were loaded from.
//
// The version, CPUID, memory and command-line answers each come from a
// replaceable source. By default they are the host's own (the version is
// Windows 10.0 build 19045, workstation); a Replace...Source call swaps one
// process-wide, for every module, until it is put back. Tests use the scoped
// fakes of platform_testing/sysinfo_fakes.h. The environment variable
// QZ_FIXED_SYSINFO=1 makes the host's own sources report one fixed computer
// in every process: Windows 10.0.19045 workstation, CPU "QZ Test CPU",
// 16384 MB of memory, 8192 MB free, 65535 MB of free address space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace win {

using NTSTATUS = std::int32_t;
inline constexpr NTSTATUS STATUS_SUCCESS = 0;
inline constexpr NTSTATUS STATUS_NOT_IMPLEMENTED = static_cast<NTSTATUS>(0xC0000002u);
inline constexpr NTSTATUS STATUS_INVALID_PARAMETER = static_cast<NTSTATUS>(0xC000000Du);

inline constexpr std::uint32_t VER_PLATFORM_WIN32_NT = 2;
inline constexpr std::uint8_t VER_NT_WORKSTATION = 1;
inline constexpr std::uint8_t VER_NT_DOMAIN_CONTROLLER = 2;
inline constexpr std::uint8_t VER_NT_SERVER = 3;

// The extended operating-system version record, in the system's layout.
struct OSVERSIONINFOEXW {
    std::uint32_t dwOSVersionInfoSize;  // set by the caller to sizeof the record
    std::uint32_t dwMajorVersion;
    std::uint32_t dwMinorVersion;
    std::uint32_t dwBuildNumber;
    std::uint32_t dwPlatformId;
    char16_t szCSDVersion[128];  // service-pack text, zero-terminated
    std::uint16_t wServicePackMajor;
    std::uint16_t wServicePackMinor;
    std::uint16_t wSuiteMask;
    std::uint8_t wProductType;  // VER_NT_WORKSTATION, _DOMAIN_CONTROLLER or _SERVER
    std::uint8_t wReserved;
};
static_assert(sizeof(OSVERSIONINFOEXW) == 284);
static_assert(offsetof(OSVERSIONINFOEXW, dwPlatformId) == 16);
static_assert(offsetof(OSVERSIONINFOEXW, szCSDVersion) == 20);
static_assert(offsetof(OSVERSIONINFOEXW, wServicePackMajor) == 276);
static_assert(offsetof(OSVERSIONINFOEXW, wSuiteMask) == 280);
static_assert(offsetof(OSVERSIONINFOEXW, wProductType) == 282);
static_assert(offsetof(OSVERSIONINFOEXW, wReserved) == 283);

// Fills `info` (whose dwOSVersionInfoSize must be sizeof(OSVERSIONINFOEXW))
// from the version source: STATUS_SUCCESS; STATUS_INVALID_PARAMETER for any
// other size; STATUS_NOT_IMPLEMENTED, the record untouched, while the source
// says the function is missing.
NTSTATUS RtlGetVersion(OSVERSIONINFOEXW* info);

// The run-time lookup of RtlGetVersion in the system library: the function,
// or nullptr while the version source says it is missing.
using RtlGetVersionFn = NTSTATUS (*)(OSVERSIONINFOEXW*);
RtlGetVersionFn LookupRtlGetVersion();

// Memory figures, in the system's layout; all counts in bytes.
struct MEMORYSTATUSEX {
    std::uint32_t dwLength;      // set by the caller to sizeof the record
    std::uint32_t dwMemoryLoad;  // percent of physical memory in use
    std::uint64_t ullTotalPhys;
    std::uint64_t ullAvailPhys;
    std::uint64_t ullTotalPageFile;  // commit limit: physical memory + swap
    std::uint64_t ullAvailPageFile;
    std::uint64_t ullTotalVirtual;  // the process's address space
    std::uint64_t ullAvailVirtual;
    std::uint64_t ullAvailExtendedVirtual;  // always 0
};
static_assert(sizeof(MEMORYSTATUSEX) == 64);
static_assert(offsetof(MEMORYSTATUSEX, ullTotalPhys) == 8);
static_assert(offsetof(MEMORYSTATUSEX, ullAvailVirtual) == 48);
static_assert(offsetof(MEMORYSTATUSEX, ullAvailExtendedVirtual) == 56);

// Fills `status` (whose dwLength must be sizeof(MEMORYSTATUSEX)) from the
// memory source. false, with the last error ERROR_INVALID_PARAMETER for a
// wrong length, or the source's failure, leaves the record untouched.
bool GlobalMemoryStatusEx(MEMORYSTATUSEX* status);

}  // namespace win

namespace qz {

// ---- Sources ----------------------------------------------------------------

// The four registers one CPUID leaf answers.
struct CpuidRegs {
    std::uint32_t eax = 0;
    std::uint32_t ebx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t edx = 0;
};

// A version record, or nullopt: RtlGetVersion is missing.
using OsVersionSource = std::function<std::optional<win::OSVERSIONINFOEXW>()>;
using CpuidSource = std::function<CpuidRegs(std::uint32_t leaf)>;
// The memory figures (dwLength is ignored), or nullopt when they cannot be had.
using MemorySource = std::function<std::optional<win::MEMORYSTATUSEX>()>;
using CommandLineSource = std::function<std::vector<std::u16string>()>;

// Each installs `source` process-wide and returns the one it replaced; an
// empty function stands for the host's own source.
OsVersionSource ReplaceOsVersionSource(OsVersionSource source);
CpuidSource ReplaceCpuidSource(CpuidSource source);
MemorySource ReplaceMemorySource(MemorySource source);
CommandLineSource ReplaceCommandLineSource(CommandLineSource source);

// The record the host's own version source reports: Windows 10.0 build
// 19045, a workstation, no service pack.
win::OSVERSIONINFOEXW DefaultOsVersion();

// ---- Queries ----------------------------------------------------------------

// One CPUID leaf (sub-leaf 0). On x86-64 the processor's answer; elsewhere a
// stand-in whose extended leaves 0x80000002-0x80000004 carry the
// "model name" of /proc/cpuinfo (or the machine name), cut to 48 bytes.
CpuidRegs Cpuid(std::uint32_t leaf);

// The process's arguments, the program name first, as UTF-16 (from
// /proc/self/cmdline; invalid UTF-8 becomes U+FFFD). Empty when unreadable.
std::vector<std::u16string> CommandLineArguments();

// The absolute file name of the running program (/proc/self/exe), or empty.
std::u16string ProgramFileName();

// The absolute file name of the module (program or shared library) holding
// `address`, e.g. a function or a variable of that module; the program's own
// name for an address in the program; empty for an address in no module.
std::u16string ModuleFileName(const void* address);

}  // namespace qz

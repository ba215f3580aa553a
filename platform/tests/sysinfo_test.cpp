/*
 * Tests the platform's answers to system queries: the OS version record, CPUID leaves, memory
 * status, the command line and module file names. Each query is checked against the host and
 * against values injected by the Scoped* fakes. A fake overrides its query while in scope, and
 * nested scopes unwind to the enclosing override. The procfs parsing helpers (cpuinfo model names,
 * meminfo and status fields, NUL-separated arguments, brand leaves) are tested directly on literal
 * text, without reading the host.
 */
#include "platform/sysinfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "../src/procfs.h"
#include "platform/text.h"
#include "platform/winerror.h"
#include "platform_testing/sysinfo_fakes.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using qz::testing::ScopedCommandLine;
using qz::testing::ScopedCpuid;
using qz::testing::ScopedMemoryStatus;
using qz::testing::ScopedOsVersion;

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kGiB = kKiB * kKiB * kKiB;
// 2^47 bytes caps total virtual memory: MemoryStatus reports the smaller of this and the
// address-space limit.
constexpr std::uint64_t k2Pow47 = std::uint64_t{1} << 47;

// Goes through UTF-8 so that filename() comparisons below can use narrow string literals.
fs::path PathOf(const std::u16string& name) { return fs::path(qz::Utf16ToUtf8(name)); }

// RtlGetVersion needs the size field set to the whole record. A wrong status adds a non-fatal
// failure, and the record is returned either way.
win::OSVERSIONINFOEXW QueryVersion() {
    win::OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    EXPECT_EQ(win::RtlGetVersion(&info), win::STATUS_SUCCESS);
    return info;
}

// ---- OS version -------------------------------------------------------------

TEST(OsVersion, DefaultIsWindows10Workstation) {
    // ASSERT rather than EXPECT, because every check below depends on the function being present.
    ASSERT_NE(win::LookupRtlGetVersion(), nullptr);
    const auto info = QueryVersion();
    EXPECT_EQ(info.dwOSVersionInfoSize, sizeof info);
    // With no override in scope, the default record is version 10.0, build 19045.
    EXPECT_EQ(info.dwMajorVersion, 10u);
    EXPECT_EQ(info.dwMinorVersion, 0u);
    EXPECT_EQ(info.dwBuildNumber, 19045u);
    EXPECT_EQ(info.dwPlatformId, win::VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.wProductType, win::VER_NT_WORKSTATION);
    // The service-pack string is empty.
    EXPECT_EQ(info.szCSDVersion[0], u'\0');
}

TEST(OsVersion, WrongRecordSizeIsRefusedAndTheRecordUntouched) {
    // None of these sizes equals sizeof the record, so each call must be refused.
    for (const std::uint32_t size : {0u, 276u, 285u}) {
        win::OSVERSIONINFOEXW info;
        // The 0xAA pattern makes any write by a refused call visible in the check on
        // dwMajorVersion.
        std::memset(&info, 0xAA, sizeof info);
        info.dwOSVersionInfoSize = size;
        EXPECT_EQ(win::RtlGetVersion(&info), win::STATUS_INVALID_PARAMETER) << size;
        EXPECT_EQ(info.dwMajorVersion, 0xAAAAAAAAu);
    }
    // A null record gets the same status as a wrong size.
    EXPECT_EQ(win::RtlGetVersion(nullptr), win::STATUS_INVALID_PARAMETER);
}

TEST(OsVersion, InjectedRecordIsReportedAndNestedOverridesUnwind) {
    // Starts from the default record, so only the product type and build differ from it.
    auto server = qz::DefaultOsVersion();
    server.wProductType = win::VER_NT_SERVER;
    server.dwBuildNumber = 20348;
    {
        ScopedOsVersion outer(server);
        EXPECT_EQ(QueryVersion().wProductType, win::VER_NT_SERVER);
        EXPECT_EQ(QueryVersion().dwBuildNumber, 20348u);
        {
            // nullopt simulates a system without the function: the lookup yields null, and the
            // call returns STATUS_NOT_IMPLEMENTED, leaving the zeroed record as it was.
            ScopedOsVersion missing(std::nullopt);
            EXPECT_EQ(win::LookupRtlGetVersion(), nullptr);
            win::OSVERSIONINFOEXW info{};
            info.dwOSVersionInfoSize = sizeof info;
            EXPECT_EQ(win::RtlGetVersion(&info), win::STATUS_NOT_IMPLEMENTED);
            EXPECT_EQ(info.dwMajorVersion, 0u);
        }
        // Ending the inner scope brings back the outer override, not the default.
        ASSERT_NE(win::LookupRtlGetVersion(), nullptr);
        EXPECT_EQ(QueryVersion().dwBuildNumber, 20348u);
    }
    // Once both scopes end, the default workstation record is back.
    EXPECT_EQ(QueryVersion().dwBuildNumber, 19045u);
    EXPECT_EQ(QueryVersion().wProductType, win::VER_NT_WORKSTATION);
}

// ---- CPUID ------------------------------------------------------------------

TEST(Cpuid, InjectedLeavesAnswerAndOthersReadZero) {
    {
        // Only leaf 0x80000002 is injected, with registers 1 to 4; every other leaf of the fake
        // reads as all zeros.
        ScopedCpuid cpu({{0x80000002u, {1, 2, 3, 4}}});
        const auto r = qz::Cpuid(0x80000002u);
        EXPECT_EQ(r.eax, 1u);
        EXPECT_EQ(r.ebx, 2u);
        EXPECT_EQ(r.ecx, 3u);
        EXPECT_EQ(r.edx, 4u);
        const auto other = qz::Cpuid(0);
        EXPECT_EQ(other.eax | other.ebx | other.ecx | other.edx, 0u);
    }
#if defined(__x86_64__)
    // The processor's own vendor id again: printable ASCII.
    const auto r = qz::Cpuid(0);
    // The twelve vendor bytes lie in EBX, EDX, ECX, in that order. Each byte copied out of the
    // little-endian registers must be printable.
    char vendor[12];
    std::memcpy(vendor, &r.ebx, 4);
    std::memcpy(vendor + 4, &r.edx, 4);
    std::memcpy(vendor + 8, &r.ecx, 4);
    for (const char c : vendor) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << std::string(vendor, 12);
#endif
}

TEST(Cpuid, VendorLeavesHoldTheVendorInEbxEdxEcxOrder) {
    // VendorLeaves spreads the twelve-character string over leaf 0 and answers leaf 0x80000000
    // with that same value in EAX.
    ScopedCpuid cpu(qz::testing::VendorLeaves("GenuineIntel"));
    const auto r = qz::Cpuid(0);
    EXPECT_EQ(r.ebx, 0x756E6547u);  // "Genu"
    EXPECT_EQ(r.edx, 0x49656E69u);  // "ineI"
    EXPECT_EQ(r.ecx, 0x6C65746Eu);  // "ntel"
    EXPECT_EQ(qz::Cpuid(0x80000000u).eax, 0x80000000u);
}

// Rows: only the first "model name" counts; 60 bytes are cut to 48; a last line without a newline
// is still read; the key "model names" does not match; empty text gives an empty name.
TEST(CpuModelName, FirstModelNameCutTo48Bytes) {
    const std::string long60(60, 'x');
    const struct {
        std::string cpuinfo;
        std::string expected;
    } cases[] = {
        {"processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\n"
         "processor\t: 1\nmodel name\t: Other\n",
         "Intel(R) Xeon(R) CPU @ 2.20GHz"},
        {"model name\t: " + long60 + "\n", std::string(48, 'x')},
        {"model name\t: last line without newline", "last line without newline"},
        {"processor\t: 0\nBogoMIPS\t: 50.00\nmodel names\t: no\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(qz::procfs::CpuModelName(c.cpuinfo), c.expected);
}

TEST(BrandCpuid, LeavesCarryTheBrandInRegisterOrderZeroPadded) {
    const std::string brand = "Stand-in CPU model 0123456789";
    // Leaf 0x80000000 reports 0x80000004 as its EAX, the last of the three brand leaves.
    EXPECT_EQ(qz::procfs::BrandCpuid(brand, 0x80000000u).eax, 0x80000004u);
    char bytes[48];
    for (std::uint32_t leaf = 0x80000002u; leaf <= 0x80000004u; ++leaf) {
        const auto r = qz::procfs::BrandCpuid(brand, leaf);
        // Each leaf carries 16 bytes: 0x80000003 lands at offset 16 and 0x80000004 at 32, filling
        // the 48-byte buffer.
        char* p = bytes + 16 * (leaf - 0x80000002u);
        // Little-endian registers, as the processor stores them.
        std::memcpy(p, &r.eax, 4);
        std::memcpy(p + 4, &r.ebx, 4);
        std::memcpy(p + 8, &r.ecx, 4);
        std::memcpy(p + 12, &r.edx, 4);
    }
    // The brand here is 29 bytes long, so it is followed by 19 NUL bytes.
    EXPECT_EQ(std::string(bytes, 48), brand + std::string(48 - brand.size(), '\0'));
    // Leaves outside the brand range read as zero.
    const auto leaf0 = qz::procfs::BrandCpuid(brand, 0);
    EXPECT_EQ(leaf0.eax | leaf0.ebx | leaf0.ecx | leaf0.edx, 0u);
    // A 60-byte brand is cut to 48, so the last register of the last leaf still holds four 'y'
    // bytes (0x79 each).
    const auto longer = qz::procfs::BrandCpuid(std::string(60, 'y'), 0x80000004u);
    EXPECT_EQ(longer.edx, 0x79797979u);
}

// ---- Memory -----------------------------------------------------------------

TEST(GlobalMemoryStatusEx, WrongLengthFailsWithInvalidParameter) {
    win::MEMORYSTATUSEX m;
    std::memset(&m, 0xAA, sizeof m);
    // 32 is not sizeof the record, so the call fails, sets the last error and leaves the 0xAA
    // pattern untouched. A null pointer fails too.
    m.dwLength = 32;
    win::SetLastError(0);
    EXPECT_FALSE(win::GlobalMemoryStatusEx(&m));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(m.ullTotalPhys, 0xAAAAAAAAAAAAAAAAu);
    EXPECT_FALSE(win::GlobalMemoryStatusEx(nullptr));
}

// Host figures must hang together: available is at most total, the load is a percentage, total
// virtual is at most 2^47, and available virtual lies strictly between 0 and total.
TEST(GlobalMemoryStatusEx, HostFiguresAreConsistent) {
    win::MEMORYSTATUSEX m{};
    m.dwLength = sizeof m;
    ASSERT_TRUE(win::GlobalMemoryStatusEx(&m));
    EXPECT_EQ(m.dwLength, sizeof m);
    EXPECT_GT(m.ullTotalPhys, 0u);
    EXPECT_LE(m.ullAvailPhys, m.ullTotalPhys);
    EXPECT_LE(m.dwMemoryLoad, 100u);
    EXPECT_LE(m.ullTotalVirtual, k2Pow47);
    EXPECT_GT(m.ullAvailVirtual, 0u);
    EXPECT_LT(m.ullAvailVirtual, m.ullTotalVirtual);
}

TEST(GlobalMemoryStatusEx, InjectedFiguresAndFailure) {
    {
        // The three fields are total physical, available physical and available virtual, as the
        // checks below confirm.
        ScopedMemoryStatus memory(qz::testing::MemoryBytes{16 * kGiB, 8 * kGiB, 3 * kGiB});
        win::MEMORYSTATUSEX m{};
        m.dwLength = sizeof m;
        ASSERT_TRUE(win::GlobalMemoryStatusEx(&m));
        EXPECT_EQ(m.dwLength, sizeof m);
        EXPECT_EQ(m.ullTotalPhys, 16 * kGiB);
        EXPECT_EQ(m.ullAvailPhys, 8 * kGiB);
        EXPECT_EQ(m.ullAvailVirtual, 3 * kGiB);
    }
    // nullopt makes the query fail, and the zeroed record is not filled in.
    ScopedMemoryStatus failing(std::nullopt);
    win::MEMORYSTATUSEX m{};
    m.dwLength = sizeof m;
    EXPECT_FALSE(win::GlobalMemoryStatusEx(&m));
    EXPECT_EQ(m.ullTotalPhys, 0u);
}

// Sample meminfo: every value is in kB and becomes bytes by multiplying by 1024.
const char kMeminfo[] =
    "MemTotal:       16318480 kB\n"
    "MemFree:         1000000 kB\n"
    "MemAvailable:    8159240 kB\n"
    "SwapTotal:       2097148 kB\n"
    "SwapFree:        1048574 kB\n";

TEST(MemoryStatusFromProc, PhysicalFromMeminfoInBytes) {
    // The third argument is the address-space limit, and ~0 stands for no limit.
    const auto m = qz::procfs::MemoryStatus(kMeminfo, "VmSize:\t  1024 kB\n", ~0ull);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->dwLength, sizeof *m);
    EXPECT_EQ(m->ullTotalPhys, 16318480 * kKiB);
    EXPECT_EQ(m->ullAvailPhys, 8159240 * kKiB);
    // MemAvailable is exactly half of MemTotal here, giving a load of 50. With no MemAvailable the
    // load is 100.
    EXPECT_EQ(m->dwMemoryLoad, 50u);
    // Page file figures are RAM plus swap: MemTotal + SwapTotal for the total, MemAvailable +
    // SwapFree for the available part.
    EXPECT_EQ(m->ullTotalPageFile, (16318480 + 2097148) * kKiB);
    EXPECT_EQ(m->ullAvailPageFile, (8159240 + 1048574) * kKiB);
    EXPECT_EQ(m->ullAvailExtendedVirtual, 0u);
}

// Total virtual is min(limit, 2^47), and available is total minus VmSize bytes, floored at 0. For
// example, a 4 GiB limit with VmSize 1048576 kB (1 GiB) leaves 3 GiB. Using 2 GiB against a 1 GiB
// limit leaves 0. A missing VmSize counts as 0, and VmPeak is ignored.
TEST(MemoryStatusFromProc, VirtualIsTheSmallerOfLimitAnd2Pow47LessVmSize) {
    const struct {
        const char* name;
        std::uint64_t limit;
        const char* status;
        std::uint64_t total, avail;
    } cases[] = {
        {"no limit", ~0ull, "VmPeak:\t 9 kB\nVmSize:\t 1048576 kB\n", k2Pow47, k2Pow47 - kGiB},
        {"4 GiB limit", 4 * kGiB, "VmSize:\t 1048576 kB\n", 4 * kGiB, 3 * kGiB},
        {"used beyond the limit", 1 * kGiB, "VmSize:\t 2097152 kB\n", kGiB, 0},
        {"limit above 2^47", k2Pow47 + kGiB, "VmSize:\t 0 kB\n", k2Pow47, k2Pow47},
        {"no VmSize", 4 * kGiB, "", 4 * kGiB, 4 * kGiB},
    };
    for (const auto& c : cases) {
        const auto m = qz::procfs::MemoryStatus(kMeminfo, c.status, c.limit);
        ASSERT_TRUE(m.has_value()) << c.name;
        EXPECT_EQ(m->ullTotalVirtual, c.total) << c.name;
        EXPECT_EQ(m->ullAvailVirtual, c.avail) << c.name;
    }
}

TEST(MemoryStatusFromProc, MissingOrOddFields) {
    // Without MemTotal there is no status at all.
    EXPECT_EQ(qz::procfs::MemoryStatus("MemFree: 5 kB\n", "", ~0ull), std::nullopt);
    // Without MemAvailable, available physical counts as 0.
    const auto noAvailable = qz::procfs::MemoryStatus("MemTotal: 2048 kB\n", "", ~0ull);
    ASSERT_TRUE(noAvailable.has_value());
    EXPECT_EQ(noAvailable->ullAvailPhys, 0u);
    EXPECT_EQ(noAvailable->dwMemoryLoad, 100u);

    // KilobyteField needs the exact key (MemTotalX is skipped), decimal digits that fit 64 bits
    // and a "kB" unit. It returns bytes, so 2 kB gives 2048. Anything else, or a missing key,
    // gives nullopt.
    const struct {
        const char* text;
        const char* key;
        std::optional<std::uint64_t> bytes;
    } fields[] = {
        {"MemTotal: 2 kB\n", "MemTotal", 2048},
        {"MemTotalX: 1 kB\nMemTotal: 3 kB\n", "MemTotal", 3072},
        {"HugePages_Total: 7\n", "HugePages_Total", std::nullopt},
        {"MemTotal: lots kB\n", "MemTotal", std::nullopt},
        {"MemTotal: 5 MB\n", "MemTotal", std::nullopt},
        {"MemTotal: 99999999999999999999 kB\n", "MemTotal", std::nullopt},
        {"MemFree: 1 kB\n", "MemTotal", std::nullopt},
    };
    for (const auto& f : fields) {
        EXPECT_EQ(qz::procfs::KilobyteField(f.text, f.key), f.bytes) << f.text;
    }
}

// ---- Command line -----------------------------------------------------------

TEST(CommandLine, NulTerminatedArgumentsKeepEmptyOnes) {
    // Each NUL ends an argument, so two NULs in a row give an empty argument. Trailing text
    // without a NUL is still an argument, and empty input gives none.
    const struct {
        std::string text;
        std::vector<std::string> args;
    } cases[] = {
        {"prog\0-a\0b c\0"s, {"prog", "-a", "b c"}},
        {"prog\0\0x\0"s, {"prog", "", "x"}},
        {"prog\0tail"s, {"prog", "tail"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(qz::procfs::SplitNulTerminated(c.text), c.args);
}

TEST(CommandLine, HostArgumentsStartWithThisProgram) {
    const auto args = qz::CommandLineArguments();
    ASSERT_FALSE(args.empty());
    // The first host argument is this test program's own path.
    EXPECT_EQ(PathOf(args[0]).filename(), "platform_sysinfo_test");
}

TEST(CommandLine, InjectedArgumentsUntilTheScopeEnds) {
    // The non-ASCII last argument checks that UTF-16 text passes through unchanged.
    const std::vector<std::u16string> injected = {u"viewstart.exe", u"/p", u"Ärger.ymk"};
    {
        ScopedCommandLine line(injected);
        EXPECT_EQ(qz::CommandLineArguments(), injected);
    }
    // Once the scope ends, the host's real command line is reported again.
    EXPECT_NE(qz::CommandLineArguments(), injected);
}

// ---- Module file names ------------------------------------------------------

int FunctionInThisProgram() { return 1; }

TEST(ModuleFileName, ProgramAndLibraryFiles) {
    const fs::path program = PathOf(qz::ProgramFileName());
    EXPECT_TRUE(program.is_absolute());
    EXPECT_EQ(program.filename(), "platform_sysinfo_test");
    EXPECT_TRUE(fs::is_regular_file(program));

    // The address of a function linked into the program maps to the program's own file.
    EXPECT_EQ(qz::ModuleFileName(reinterpret_cast<const void*>(&FunctionInThisProgram)),
              qz::ProgramFileName());

    // A function of the platform library names the library's own file, which
    // lies beside the program.
    const fs::path library = PathOf(qz::ModuleFileName(reinterpret_cast<const void*>(&qz::Cpuid)));
    EXPECT_TRUE(library.is_absolute());
    EXPECT_EQ(library.filename(), "libqzplatform.so");
    EXPECT_TRUE(fs::equivalent(library.parent_path(), program.parent_path()));

    // A null address gives an empty name.
    EXPECT_EQ(qz::ModuleFileName(nullptr), u"");
}

}  // namespace

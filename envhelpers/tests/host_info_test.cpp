/*
 * Checks the host-information helpers against controlled sources: an OS version record, CPUID
 * leaves and a memory status, each set by a scoped object for one test or case, plus the real host
 * where a test says so. Each output is pre-filled with 0xAA, so a missing write or a write past
 * the documented width shows up. The PC_INFO test compares the whole 58-byte record byte by byte.
 * The file-version test packs the versions of probe files and expects 0 for files and paths
 * without a readable record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "envhelpers/envhelpers.h"
#include "platform/text.h"
#include "platform_testing/sysinfo_fakes.h"
#include "platform_testing/temp_root.h"

namespace {

using envhelpers::GetCpuName;
using envhelpers::GetFileVersionPacked;
using envhelpers::GetMemoryInfo;
using envhelpers::GetOsInfo;
using envhelpers::MakePcInfo;
using qz::testing::MemoryBytes;
using qz::testing::ScopedCpuid;
using qz::testing::ScopedMemoryStatus;
using qz::testing::ScopedOsVersion;
using Bytes = std::vector<std::uint8_t>;

// Byte counts for the memory cases; GetMemoryInfo shifts by 20, so kMiB is exactly one MB.
constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kGiB = 1024 * kMiB;

// ---- GetOsInfo --------------------------------------------------------------

std::optional<win::OSVERSIONINFOEXW> WithProductType(std::uint8_t type) {
    // Only the product type changes, so byte 0 is expected to be type AND 2: type 2 gives 2, and
    // type 3 (binary 11) gives 2 as well.
    auto v = qz::DefaultOsVersion();
    v.wProductType = type;
    return v;
}

TEST(GetOsInfo, FourBytesFromTheVersionRecord) {
    const struct {
        const char* name;
        std::optional<win::OSVERSIONINFOEXW> record;
        Bytes expected;
    } cases[] = {
        {"default", qz::DefaultOsVersion(), {0x00, 0x0A, 0x00, 0x00}},
        {"domain controller", WithProductType(2), {0x02, 0x0A, 0x00, 0x00}},
        {"server", WithProductType(3), {0x02, 0x0A, 0x00, 0x00}},
        {"lookup missing", std::nullopt, {0x00, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        // A nullopt record makes the version lookup missing, which must leave all four bytes zero.
        ScopedOsVersion os(c.record);
        std::uint8_t out[8];
        // out has 8 bytes and only the first 4 may change, so the last 4 must still read 0xAA
        // afterwards.
        std::memset(out, 0xAA, sizeof out);
        GetOsInfo(out);
        EXPECT_EQ(Bytes(out, out + 4), c.expected) << c.name;
        EXPECT_EQ(Bytes(out + 4, out + 8), Bytes(4, 0xAA)) << c.name << ": wrote past 4 bytes";
    }
}

// With no scoped record the helper reads from its default source; the bytes expected are those of
// the "default" case above.
TEST(GetOsInfo, HostSourceIsTheDefaultRecord) {
    std::uint8_t out[4];
    std::memset(out, 0xAA, sizeof out);
    GetOsInfo(out);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x00, 0x0A, 0x00, 0x00}));
}

// ---- GetCpuName -------------------------------------------------------------

// Brand leaves whose registers hold the bytes 0, 1, 2, ... 47 in the order the
// name must take: EAX, EBX, ECX, EDX of each leaf, each little-endian.
qz::testing::CpuidLeaves CountingBrandLeaves(std::uint32_t maxExtended) {
    qz::testing::CpuidLeaves leaves = qz::testing::VendorLeaves("GenuineIntel");
    // Leaf 0x80000000 reports the highest extended leaf; GetCpuName reads the brand only when that
    // is at least 0x80000004.
    leaves[0x80000000u] = {maxExtended, 0, 0, 0};
    std::uint32_t next = 0;
    // Each call packs the next four counting bytes little-endian, so the first EAX is 0x03020100
    // and byte n of the 48-byte name must hold n.
    const auto reg = [&next] {
        const std::uint32_t v = next | (next + 1) << 8 | (next + 2) << 16 | (next + 3) << 24;
        next += 4;
        return v;
    };
    for (std::uint32_t leaf = 0x80000002u; leaf <= 0x80000004u; ++leaf) {
        qz::CpuidRegs r;
        r.eax = reg();
        r.ebx = reg();
        r.ecx = reg();
        r.edx = reg();
        leaves[leaf] = r;
    }
    return leaves;
}

TEST(GetCpuName, BrandStringWhenLeaf0x80000004Exists) {
    Bytes counting(48);
    for (std::size_t i = 0; i < 48; ++i) counting[i] = static_cast<std::uint8_t>(i);
    // 0x80000004 is the least maximum that selects the brand path; 0x80000008 shows that a higher
    // maximum changes nothing.
    for (const std::uint32_t max : {0x80000004u, 0x80000008u}) {
        ScopedCpuid cpu(CountingBrandLeaves(max));
        std::uint8_t out[48];
        std::memset(out, 0xAA, sizeof out);
        GetCpuName(out);
        EXPECT_EQ(Bytes(out, out + 48), counting) << std::hex << max;
    }
}

TEST(GetCpuName, VendorIdWhenTheBrandLeavesAreMissing) {
    const std::string vendor = "GenuineIntel";
    // 0x80000003 is one short of the last brand leaf, so the vendor id is used even though brand
    // leaves are present.
    for (const std::uint32_t max : {0x80000000u, 0x80000003u}) {
        ScopedCpuid cpu(CountingBrandLeaves(max));
        std::uint8_t out[48];
        std::memset(out, 0xAA, sizeof out);
        GetCpuName(out);
        EXPECT_EQ(std::string(out, out + 12), vendor) << std::hex << max;
        // The vendor path writes only 12 bytes; the other 36 keep their 0xAA.
        EXPECT_EQ(Bytes(out + 12, out + 48), Bytes(36, 0xAA)) << std::hex << max;
    }
}

// On the real processor either path writes a first byte, so a zero there means nothing was
// written.
TEST(GetCpuName, HostProcessorGivesAText) {
    std::uint8_t out[48] = {};
    GetCpuName(out);
    EXPECT_NE(out[0], 0);
}

// ---- GetMemoryInfo ----------------------------------------------------------

TEST(GetMemoryInfo, MegabytesCutTo16Bits) {
    // Each size in bytes with its MB after the shift by 20 and the cut to 16 bits: 128 GiB is
    // 131072 MB (0x20000) and 64 GiB is 65536 MB, both read 0, while 64 GiB less 1 MiB gives
    // 65535. Parts of a MB are dropped.
    const struct {
        std::uint64_t bytes;
        std::uint16_t mb;
    } cases[] = {
        {128 * kGiB, 0},                // 131072 MB
        {16 * kGiB, 16384},
        {64 * kGiB, 0},                 // 65536 MB
        {64 * kGiB - kMiB, 65535},
        {kMiB + kMiB / 2, 1},           // 1.5 MB rounds down
        {kMiB - 1, 0},
    };
    for (const auto& c : cases) {
        // All three figures get the same byte count, so each output slot is checked against the
        // same MB.
        ScopedMemoryStatus memory(MemoryBytes{c.bytes, c.bytes, c.bytes});
        std::uint16_t out[3] = {0xAAAA, 0xAAAA, 0xAAAA};
        GetMemoryInfo(out);
        EXPECT_EQ(out[0], c.mb) << c.bytes;
        EXPECT_EQ(out[1], c.mb) << c.bytes;
        EXPECT_EQ(out[2], c.mb) << c.bytes;
    }
}

TEST(GetMemoryInfo, TotalThenAvailablePhysicalThenVirtual) {
    // The distinct sizes 3, 2 and 1 MB fix the order of the slots.
    ScopedMemoryStatus memory(MemoryBytes{3 * kMiB, 2 * kMiB, 1 * kMiB});
    std::uint16_t out[3] = {};
    GetMemoryInfo(out);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 1);
}

TEST(GetMemoryInfo, FailureReadsAsZero) {
    // A nullopt status makes the call fail; the zeroed record then yields 0 in each slot,
    // overwriting the 0xAA.
    ScopedMemoryStatus memory(std::nullopt);
    std::uint16_t out[3] = {0xAAAA, 0xAAAA, 0xAAAA};
    GetMemoryInfo(out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0);
}

// ---- PC_INFO ----------------------------------------------------------------

TEST(MakePcInfo, ExactBytes) {
    ScopedOsVersion os(qz::DefaultOsVersion());
    ScopedCpuid cpu(qz::testing::VendorLeaves("GenuineIntel"));
    ScopedMemoryStatus memory(MemoryBytes{16384 * kMiB, 8192 * kMiB, 65535 * kMiB});
    const PC_INFO info = MakePcInfo();

    // Bytes 0 to 3 come from the default OS record and 4 to 15 are the 12 vendor-id bytes of leaf
    // 0. The 36 zeros after them remain because the vendor path leaves the rest of the memset
    // record alone.
    Bytes expected = {0x00, 0x0A, 0x00, 0x00, 0x47, 0x65, 0x6E, 0x75, 0x69, 0x6E,
                      0x65, 0x49, 0x6E, 0x74, 0x65, 0x6C};
    expected.resize(expected.size() + 36, 0x00);
    // 16384, 8192 and 65535 MB, each stored little-endian: 16384 is 0x4000, giving 0x00, 0x40.
    for (const std::uint8_t b : {0x00, 0x40, 0x00, 0x20, 0xFF, 0xFF}) expected.push_back(b);
    // Keeps the expected table tied to the record's 58-byte layout.
    ASSERT_EQ(expected.size(), sizeof(PC_INFO));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&info);
    EXPECT_EQ(Bytes(bytes, bytes + sizeof info), expected);
}

// ---- GetFileVersionPacked ---------------------------------------------------

TEST(GetFileVersionPacked, PackedLowBytesOrZero) {
    qz::testing::TempRoot root;
    const auto junk = root.path() / "junk.bin";
    std::ofstream(junk, std::ios::binary) << std::string(5000, 'x');

    // The same probe path with its slashes turned into backslashes must reach the same file.
    std::u16string backslashed = qz::Utf8ToUtf16(QZ_PROBE_1_2_3_4);
    std::replace(backslashed.begin(), backslashed.end(), u'/', u'\\');

    const struct {
        const char* name;
        std::u16string path;
        std::uint32_t packed;
    } cases[] = {
        {"1.2.3.4", qz::Utf8ToUtf16(QZ_PROBE_1_2_3_4), 0x01020304u},
        {"4.1.300.5: build 300 cut to 44", qz::Utf8ToUtf16(QZ_PROBE_4_1_300_5), 0x04012C05u},
        {"Windows separators", backslashed, 0x01020304u},
        {"no record", qz::Utf8ToUtf16(junk.string()), 0},
        {"missing file", qz::Utf8ToUtf16((root.path() / "none.dll").string()), 0},
        {"empty path", u"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(GetFileVersionPacked(c.path), c.packed) << c.name;
}

}  // namespace

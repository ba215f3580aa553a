// The version record that every program and shared library we build
// carries in its section ".qzversion" (cmake: qz_version_record), and the
// version it holds. The generated source of each target includes only this,
// so it names nothing but fixed-width integers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qz {

// The 52-byte record, laid out as the system's fixed file-information block;
// all fields little-endian.
struct VersionRecord {
    std::uint32_t signature;         // kVersionSignature
    std::uint32_t structVersion;     // kVersionStructVersion
    std::uint32_t fileVersionMS;     // major << 16 | minor
    std::uint32_t fileVersionLS;     // build << 16 | revision
    std::uint32_t productVersionMS;  // as the file version
    std::uint32_t productVersionLS;
    std::uint32_t flagsMask;         // kVersionFlagsMask
    std::uint32_t flags;             // 0
    std::uint32_t os;                // kVersionOs
    std::uint32_t fileType;          // kVersionTypeProgram or kVersionTypeLibrary
    std::uint32_t fileSubtype;       // 0
    std::uint32_t fileDateMS;        // 0
    std::uint32_t fileDateLS;        // 0
};
static_assert(sizeof(VersionRecord) == 52);
static_assert(offsetof(VersionRecord, structVersion) == 4);
static_assert(offsetof(VersionRecord, fileVersionMS) == 8);
static_assert(offsetof(VersionRecord, fileVersionLS) == 12);
static_assert(offsetof(VersionRecord, flagsMask) == 24);
static_assert(offsetof(VersionRecord, os) == 32);
static_assert(offsetof(VersionRecord, fileType) == 36);
static_assert(offsetof(VersionRecord, fileDateLS) == 48);

inline constexpr std::uint32_t kVersionSignature = 0xFEEF04BDu;
inline constexpr std::uint32_t kVersionStructVersion = 0x00010000u;
inline constexpr std::uint32_t kVersionFlagsMask = 0x3Fu;
inline constexpr std::uint32_t kVersionOs = 0x00040004u;  // Windows NT, 32-bit API
inline constexpr std::uint32_t kVersionTypeProgram = 1;
inline constexpr std::uint32_t kVersionTypeLibrary = 2;

struct FileVersion {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t build = 0;
    std::uint16_t revision = 0;

    friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

// The record of `version` for a file of `fileType`, as the build writes it.
constexpr VersionRecord MakeVersionRecord(FileVersion version, std::uint32_t fileType) {
    const std::uint32_t ms = std::uint32_t{version.major} << 16 | version.minor;
    const std::uint32_t ls = std::uint32_t{version.build} << 16 | version.revision;
    return {kVersionSignature, kVersionStructVersion, ms, ls, ms, ls, kVersionFlagsMask, 0,
            kVersionOs, fileType, 0, 0, 0};
}

}  // namespace qz

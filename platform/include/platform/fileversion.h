// File versions. Every program and shared library we build carries one
// version record (cmake: qz_version_record) in its section ".qzversion"; the
// reader finds it by scanning the file, without loading it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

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

// The file is read in chunks of this size; a record may straddle two.
inline constexpr std::size_t kVersionScanChunk = 64 * 1024;

// The file version of the first valid record in the file: one with the
// signature, structure version, flags mask and OS above and a file type of
// program or library (so a bare signature, as in the reader's own code, is
// passed over). nullopt when there is none, the file ends inside the record,
// or the file cannot be read.
// `product`, when given, receives the record's product version (set only
// when a record is found).
std::optional<FileVersion> ReadFileVersion(const std::filesystem::path& path, FileVersion* product = nullptr);

}  // namespace qz

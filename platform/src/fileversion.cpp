#include "platform/fileversion.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace qz {
namespace {

constexpr std::size_t kRecordSize = sizeof(VersionRecord);

std::uint32_t FieldAt(const unsigned char* record, std::size_t offset) {
    const unsigned char* p = record + offset;
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// The version of the record at `record` (kRecordSize bytes), when valid.
std::optional<FileVersion> Decode(const unsigned char* record, FileVersion* product) {
    const auto field = [record](std::size_t offset) { return FieldAt(record, offset); };
    const auto type = field(offsetof(VersionRecord, fileType));
    if (field(offsetof(VersionRecord, signature)) != kVersionSignature ||
        field(offsetof(VersionRecord, structVersion)) != kVersionStructVersion ||
        field(offsetof(VersionRecord, flagsMask)) != kVersionFlagsMask ||
        field(offsetof(VersionRecord, os)) != kVersionOs ||
        (type != kVersionTypeProgram && type != kVersionTypeLibrary)) {
        return std::nullopt;
    }
    if (product != nullptr) {
        const auto pms = field(offsetof(VersionRecord, productVersionMS));
        const auto pls = field(offsetof(VersionRecord, productVersionLS));
        *product = FileVersion{static_cast<std::uint16_t>(pms >> 16), static_cast<std::uint16_t>(pms),
                               static_cast<std::uint16_t>(pls >> 16), static_cast<std::uint16_t>(pls)};
    }
    const auto ms = field(offsetof(VersionRecord, fileVersionMS));
    const auto ls = field(offsetof(VersionRecord, fileVersionLS));
    return FileVersion{static_cast<std::uint16_t>(ms >> 16), static_cast<std::uint16_t>(ms),
                       static_cast<std::uint16_t>(ls >> 16), static_cast<std::uint16_t>(ls)};
}

// The first valid record wholly inside data[0, size); size >= kRecordSize.
std::optional<FileVersion> FindIn(const unsigned char* data, std::size_t size, FileVersion* product) {
    // The signature's first byte in little-endian order.
    constexpr unsigned char kLead = kVersionSignature & 0xFFu;
    const unsigned char* const last = data + size - kRecordSize;
    for (const unsigned char* p = data; p <= last; ++p) {
        p = static_cast<const unsigned char*>(std::memchr(p, kLead, static_cast<std::size_t>(last - p) + 1));
        if (p == nullptr) break;
        if (auto version = Decode(p, product)) return version;
    }
    return std::nullopt;
}

}  // namespace

std::optional<FileVersion> ReadFileVersion(const std::filesystem::path& path, FileVersion* product) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;

    // The buffer holds the last kRecordSize - 1 bytes of the previous chunk
    // (the start of a record that may straddle into this one) followed by the
    // next chunk. Every start position is examined once: positions whose
    // record would run past the data are carried to the next round.
    std::vector<unsigned char> buffer(kRecordSize - 1 + kVersionScanChunk);
    std::size_t carried = 0;
    for (;;) {
        in.read(reinterpret_cast<char*>(buffer.data() + carried),
                static_cast<std::streamsize>(kVersionScanChunk));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (in.bad()) return std::nullopt;
        const std::size_t size = carried + got;
        if (size >= kRecordSize) {
            if (auto version = FindIn(buffer.data(), size, product)) return version;
            carried = kRecordSize - 1;
            std::memmove(buffer.data(), buffer.data() + size - carried, carried);
        } else {
            carried = size;
        }
        if (got == 0 || in.eof()) return std::nullopt;
    }
}

}  // namespace qz

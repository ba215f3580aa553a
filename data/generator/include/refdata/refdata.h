// The reference printer data set: a plausible, deterministic stand-in for the
// colour files of the driver directory, made from integer arithmetic alone so
// that every machine produces the same bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "dataformats/dataformats.h"

namespace qzdata {

struct RefFile {
    std::string name;
    Bytes bytes;
};

// Every file of the set, in a fixed order.
std::vector<RefFile> BuildReferenceSet();

// CRC-32 as zip and PNG use it (reflected polynomial 0xEDB88320).
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

// One line per file: "name size".
std::string ListText(std::span<const RefFile> files);
// One line per file: "name size crc" with the CRC-32 as 8 lower-case hex digits.
std::string ManifestText(std::span<const RefFile> files);

// Writes each file into the existing directory `dir`: first under a fresh
// temporary name there, then renamed over its own name, so a reader never
// sees a half-written file and nothing else in the directory is touched.
// Returns an empty string, or a message naming the file that failed (its
// temporary is removed; files written before it stay).
std::string InstallFiles(const std::filesystem::path& dir, std::span<const RefFile> files);

}  // namespace qzdata

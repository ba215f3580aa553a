// File versions: the reader of the version record (platform/version_record.h)
// that every program and shared library we build carries; it finds the record
// by scanning the file, without loading it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

#include "platform/version_record.h"

namespace qz {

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

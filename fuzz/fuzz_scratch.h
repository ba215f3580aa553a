// A scratch root for the fuzz targets whose readers take a file: QZ_ROOT
// points at a fresh folder made once per process, so the driver directory
// lies inside it, and each input is written to a file there before the read.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "envhelpers/envhelpers.h"
#include "platform/root.h"

namespace fuzzscratch {

// Call from LLVMFuzzerInitialize, before anything asks for the root.
inline void UseScratchRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qzfuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    setenv("QZ_ROOT", pattern.c_str(), 1);
    std::filesystem::create_directories(qz::OsPathA(GetDriverDirA()));
}

// Writes the input to `name` in the driver directory; the file's ANSI path.
inline std::string WriteDriverFile(const char* name, const std::uint8_t* data, std::size_t size) {
    const std::string path = GetDriverDirA() + name;
    std::ofstream out(qz::OsPathA(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
    return path;
}

}  // namespace fuzzscratch

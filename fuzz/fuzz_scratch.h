// A scratch root for the fuzz targets whose readers take a file: QZ_ROOT
// points at a fresh folder made once per process, so the driver directory
// lies inside it, and each input is written to a file there before the read.
// The folder lies in /dev/shm where the system has it: a file written and
// read back per input costs milliseconds on a disk and microseconds in
// memory. It is removed when the process exits.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "envhelpers/envhelpers.h"
#include "platform/root.h"

namespace fuzzscratch {

inline std::string& ScratchRoot() {
    static std::string root;
    return root;
}

// Call from LLVMFuzzerInitialize, before anything asks for the root.
inline void UseScratchRoot() {
    std::error_code ec;
    const std::filesystem::path parent =
        std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string& root = ScratchRoot();
    root = (parent / "qzfuzz-XXXXXX").string();
    if (mkdtemp(root.data()) == nullptr) std::abort();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(ScratchRoot(), ignored);
    });
    setenv("QZ_ROOT", root.c_str(), 1);
    std::filesystem::create_directories(qz::OsPathA(envhelpers::GetDriverDirA()));
}

// Writes the input to `name` in the driver directory; the file's ANSI path.
inline std::string WriteDriverFile(const char* name, const std::uint8_t* data, std::size_t size) {
    const std::string path = envhelpers::GetDriverDirA() + name;
    std::ofstream out(qz::OsPathA(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
    return path;
}

}  // namespace fuzzscratch

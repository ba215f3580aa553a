/*
 * Writes a PNG through a qz::ReplacementFile: pngwrite::WriteRgbPng fills the file's stream, and
 * Commit is called only when that returns no error, so nothing is committed after a failed write.
 * A zero width or height is refused before any file is made.
 */
#include "png_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/replace_file.h"
#include "pngwrite/rgb_png.h"

namespace qzpreview {

std::string WritePngFile(const std::string& path, std::uint32_t width, std::uint32_t height,
                         const std::function<void(std::uint32_t, std::uint8_t*)>& rowAt) {
    if (width == 0 || height == 0) return "empty image";
    // Private (0600), as every file the programs make.
    qz::ReplacementFile target(path);
    if (!target.isOpen()) return std::string("cannot create a temporary file: ") + std::strerror(errno);
    std::FILE* file = target.stream();
    if (!file) return std::strerror(errno);
    std::string error = pngwrite::WriteRgbPng(file, width, height, rowAt);
    if (error.empty() && !target.Commit()) error = std::strerror(errno);
    return error;
}

}  // namespace qzpreview

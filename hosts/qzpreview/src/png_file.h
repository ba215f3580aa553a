// Writing an 8-bit RGB PNG: under a temporary name beside the target, renamed
// onto it only when every row was written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qzpreview {

// `rowAt(y, out)` fills row y (top first, 3 x width bytes). "" or what went
// wrong; on failure the target is left as it was.
std::string WritePngFile(const std::string& path, std::uint32_t width, std::uint32_t height,
                         const std::function<void(std::uint32_t, std::uint8_t*)>& rowAt);

}  // namespace qzpreview

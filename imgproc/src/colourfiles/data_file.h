// Opening and reading the colour data files of the driver directory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string_view>

namespace rasterprep::colourfile {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// The paths of the print record live in 260-byte fields, terminator included.
inline constexpr std::size_t kMaxPathBytes = 260;

// A zero-ended path of at most kMaxPathBytes bytes, terminator included; an
// empty view for null or for a path without a terminator in that space.
std::string_view BoundedPath(const char* path);

// The file at an ANSI path, opened for binary reading; empty when it cannot
// be opened (an empty path included).
UniqueFile OpenForReading(std::string_view ansiPath);

// Reads up to `size` bytes into `out`; returns how many arrived (fewer only
// at the end of the file or on a read error).
std::size_t ReadUpTo(std::FILE* file, void* out, std::size_t size);

}  // namespace rasterprep::colourfile

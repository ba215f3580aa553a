// Writing an 8-bit RGB PNG through libpng, one row at a time: the image is
// never held whole, each row is asked for as it is written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace pngwrite {

// Fills row y (top first) of 3 x width bytes.
using RowSource = std::function<void(std::uint32_t y, std::uint8_t* row)>;

// IHDR (8-bit RGB, no interlace), the rows and IEND, with libpng's default
// compression and filters, to `out`, which stays open and unflushed. "" or
// what went wrong: "no memory for the PNG writer", or libpng's message
// ("PNG write failed" when it gave none).
std::string WriteRgbPng(std::FILE* out, std::uint32_t width, std::uint32_t height, const RowSource& rowAt);

}  // namespace pngwrite

// Print jobs for the viewer's window tests.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace viewertest {

using Bytes = std::vector<std::uint8_t>;

struct JobOptions {
    std::uint16_t platenWidth = 600;   // 1/600 inch
    std::uint16_t platenHeight = 600;
    std::uint8_t ink = 0x10;           // start command byte 12
    bool whiteBlock = false;           // a white-only block before the colour block
    bool colourBlock = true;
    std::uint16_t whiteCode = 0x63;    // the white block's raster code
    std::uint32_t colourUse = 1234;    // dot count record, 1/100 cc
    std::uint32_t whiteUse = 0;
    std::array<std::uint8_t, 32> driverSettings{};
    bool withDriverSettings = false;
    std::uint8_t layerTag = 0;         // the colour block's extra layer tag
};

// A job with a little raster data in each block it has.
Bytes MakeJob(const JobOptions& options);

// A 1 x 1 inch colour job whose preview shows red in its top half and blue in
// its bottom half.
Bytes RedOverBlueJob();

// Writes the bytes to dir/name and returns the path as UTF-16.
std::u16string WriteJob(const std::filesystem::path& dir, const std::string& name, const Bytes& bytes);

}  // namespace viewertest

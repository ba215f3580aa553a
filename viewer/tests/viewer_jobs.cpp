/*
 * Builds print jobs for the window tests through JobBuilder: 2432 zero bytes, a start command, the
 * platen size, graphics blocks of raster lines and a closing dot count record. MakeJob varies this
 * by JobOptions, RedOverBlueJob makes one fixed two-colour job, and WriteJob stores a job on disk.
 */
#include "viewer_jobs.h"

#include "jobbuilder.h"

namespace viewertest {
namespace {

using ympreader::testing::JobBuilder;
using ympreader::testing::RasterForm;

// The dot count payload is 136 bytes, zero except for the white figure at 128..131 and the colour
// figure at 132..135, each high byte first; colourUse 1234 gives 00 00 04 D2.
std::array<std::uint8_t, 136> DotCount(std::uint32_t white, std::uint32_t colour) {
    std::array<std::uint8_t, 136> p{};
    for (int i = 0; i < 4; ++i) {
        p[128 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(white >> (24 - 8 * i));
        p[132 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(colour >> (24 - 8 * i));
    }
    return p;
}

}  // namespace

Bytes MakeJob(const JobOptions& o) {
    const Bytes ink(40, 0xFF);
    // The number of graphics blocks, 0 to 2, is given to Start in both of its count arguments.
    const std::uint8_t blocks = static_cast<std::uint8_t>((o.whiteBlock ? 1 : 0) + (o.colourBlock ? 1 : 0));
    JobBuilder b;
    b.Zeros(2432).Start(o.ink, blocks, blocks).Platen(o.platenWidth, o.platenHeight).JobName("shirt").PrintCount(2);
    if (o.withDriverSettings) b.DriverSettings(o.driverSettings);
    if (o.whiteBlock) {
        b.GraphicsStart({.colour = 0, .whiteMode = 1, .dotModes = 5});
        for (std::uint16_t line = 0; line < 64; line += 4) b.LineFeed(line).Raster(o.whiteCode, 0, ink);
        b.GraphicsEnd();
    }
    if (o.colourBlock) {
        b.GraphicsStart({.colour = 1, .whiteMode = 0, .dotModes = 1, .layerTag = o.layerTag});
        for (std::uint16_t line = 0; line < 64; line += 4) b.LineFeed(line).Raster(0x59, 0, ink);
        b.GraphicsEnd();
    }
    const auto dots = DotCount(o.whiteUse, o.colourUse);
    b.Sharp(0x53, dots).End();
    return b.Take();
}

Bytes RedOverBlueJob() {
    // One inch: 150 plane rows of 300 entries. Rows are kept bottom-up, so
    // the raster lines of the lower plane rows show at the bottom.
    const Bytes full(300, 0xFF);
    JobBuilder b;
    b.Zeros(2432).Start(0x10, 1, 1).Platen(600, 600);
    b.GraphicsStart({.colour = 1, .whiteMode = 0, .dotModes = 1});
    b.Compress(1);
    for (std::uint16_t line = 0; line < 1200; ++line) {
        b.LineFeed(line);
        if (line < 600) {
            // Cyan and magenta: blue.
            b.Raster(0x59, 0, full, RasterForm::kPackBits).Raster(0x5A, 0, full, RasterForm::kPackBits);
        } else {
            // Magenta and yellow: red.
            b.Raster(0x5A, 0, full, RasterForm::kPackBits).Raster(0x58, 0, full, RasterForm::kPackBits);
        }
    }
    b.GraphicsEnd();
    b.Sharp(0x53, DotCount(0, 100)).End();
    return b.Take();
}

std::u16string WriteJob(const std::filesystem::path& dir, const std::string& name, const Bytes& bytes) {
    const std::filesystem::path path = dir / name;
    ympreader::testing::WriteFile(path, bytes);
    const std::string s = path.string();
    return std::u16string(s.begin(), s.end());
}

}  // namespace viewertest

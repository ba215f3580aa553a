/*
 * Tests WriteRgbPng by writing into a temporary file, reading the bytes back and decoding them
 * with libpng's simplified read API. One test checks that each row is asked for once, top first,
 * and decodes to the bytes the callback wrote. The other checks that a zero width or height
 * returns libpng's own message without asking for any row.
 */
#include "pngwrite/rgb_png.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// The whole stream written by WriteRgbPng into memory.
struct Written {
    std::string error;
    std::vector<std::uint8_t> bytes;
};

Written Write(std::uint32_t width, std::uint32_t height, const pngwrite::RowSource& rowAt) {
    Written w;
    std::FILE* file = std::tmpfile();
    w.error = pngwrite::WriteRgbPng(file, width, height, rowAt);
    std::fflush(file);
    // The flush moves everything into the file, and the position is then at its end, so ftell
    // gives the stream's length; the second resize trims to what fread actually read.
    w.bytes.resize(static_cast<std::size_t>(std::ftell(file)));
    std::rewind(file);
    w.bytes.resize(std::fread(w.bytes.data(), 1, w.bytes.size(), file));
    std::fclose(file);
    return w;
}

// Each row asked for once, top first, and decoded back as written.
TEST(RgbPng, RowsRoundTripInOrder) {
    constexpr std::uint32_t kWidth = 5, kHeight = 3;
    std::vector<std::uint32_t> asked;
    const Written w = Write(kWidth, kHeight, [&](std::uint32_t y, std::uint8_t* row) {
        asked.push_back(y);
        // Each byte is y * 50 + x, so with 15 bytes per row, row 0 holds 0..14, row 1 holds 50..64
        // and row 2 holds 100..114; no two rows share a value, so swapped rows would be caught.
        for (std::uint32_t x = 0; x < kWidth * 3; ++x) row[x] = static_cast<std::uint8_t>(y * 50 + x);
    });
    ASSERT_EQ(w.error, "");
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{0, 1, 2}));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, w.bytes.data(), w.bytes.size()));
    EXPECT_EQ(image.width, kWidth);
    EXPECT_EQ(image.height, kHeight);
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGB));
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth * 3; ++x) {
            EXPECT_EQ(pixels[y * kWidth * 3 + x], y * 50 + x) << y << "," << x;
        }
    }
}

// libpng's refusal comes back as its message, with nothing asked of the rows.
TEST(RgbPng, RefusedSizesReturnLibpngsMessage) {
    // Both sizes are refused by libpng at the header, so the fallback text and the row callback
    // must both stay unused.
    for (const auto& [width, height] : {std::pair<std::uint32_t, std::uint32_t>{0, 4}, {4, 0}}) {
        bool asked = false;
        const Written w = Write(width, height, [&](std::uint32_t, std::uint8_t*) { asked = true; });
        EXPECT_NE(w.error, "");
        EXPECT_NE(w.error, "PNG write failed");
        EXPECT_FALSE(asked);
    }
}

}  // namespace

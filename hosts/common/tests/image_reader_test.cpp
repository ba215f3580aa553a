// The band readers: every format gives the same rows, alpha is kept, and
// broken files give their messages.
#include <png.h>

#include <algorithm>
#include <fstream>

#include "hostcommon/image_reader.h"
#include "hostcommon_testing/test_dir.h"
#include "hostcommon_testing/test_images.h"

namespace hostcommon {
namespace {

using testing::Bytes;
using testing::PictureFormat;

// Adds to the per-test directory a reader that fetches an image the way a host does, band by band.
// Each test can then compare one flat RGBA buffer with the bytes it expects.
class ImageReaderTest : public testing::TestDir {
protected:
    // Every row of the image, read in bands of `band` lines.
    Bytes ReadAll(const std::string& path, int band, std::string& error) {
        // The open error is copied before the reader is checked, so a file that fails to open
        // leaves its message in `error` next to an empty result.
        OpenedImage image = OpenImage(path);
        error = image.error;
        // An empty buffer never equals a non-empty expected picture, so the EXPECT_EQ in the
        // caller fails and prints `error`.
        if (!image.reader) return {};
        const auto width = static_cast<std::size_t>(image.reader->width());
        // Four bytes per pixel, with width and height both taken as size_t before they are
        // multiplied.
        Bytes rgba(width * 4 * static_cast<std::size_t>(image.reader->height()));
        for (int top = 0; top < image.reader->height(); top += band) {
            // The last band may be shorter than `band`. For height 11 and band 5, this reads 5, 5
            // and then 11 - 10 = 1 line.
            const int lines = std::min(band, image.reader->height() - top);
            // ReadRows is given only a destination and a line count, never a row number. The
            // reader therefore keeps its own position, and each call continues where the previous
            // one ended, from the top down.
            error = image.reader->ReadRows(&rgba[static_cast<std::size_t>(top) * width * 4], lines);
            // The rows read so far are dropped at the first failure. `error` keeps the reader's
            // message for the assertion output.
            if (!error.empty()) return {};
        }
        return rgba;
    }
};

// `name` becomes the suffix of each generated test's name, through the lambda at the end of the
// instantiation.
struct FormatCase {
    const char* name;
    PictureFormat format;
};

class PictureFormats : public ImageReaderTest, public ::testing::WithParamInterface<FormatCase> {};

// Writes the shared picture in the case's format and reads it back at several band heights. Every
// band height must give exactly PictureRgba, so the band boundaries never change the pixels.
TEST_P(PictureFormats, GiveThePicturesRowsInAnyBandHeight) {
    const std::string path = Path("picture");
    testing::WritePicture(path, GetParam().format);
    for (const int band : {1, 2, 5, 64}) {
        std::string error;
        EXPECT_EQ(ReadAll(path, band, error), testing::PictureRgba()) << "band " << band << ": " << error;
    }
}

// Every format is compared with one expected buffer. PNG colour, grey, palette and 16-bit layouts,
// plus binary and text PPM with maxvals 255 and 1023, must all come out as the same 8-bit RGBA
// rows.
INSTANTIATE_TEST_SUITE_P(
    Images, PictureFormats,
    ::testing::Values(FormatCase{"PngRgb8", PictureFormat::kPngRgb8},
                      FormatCase{"PngRgb8Interlaced", PictureFormat::kPngRgb8Interlaced},
                      FormatCase{"PngGrey16", PictureFormat::kPngGrey16},
                      FormatCase{"PngPaletteTransparent", PictureFormat::kPngPaletteTransparent},
                      FormatCase{"PpmP6Max255", PictureFormat::kPpmP6Max255},
                      FormatCase{"PpmP6Max1023", PictureFormat::kPpmP6Max1023},
                      FormatCase{"PpmP3Max255", PictureFormat::kPpmP3Max255},
                      FormatCase{"PpmP3Max1023", PictureFormat::kPpmP3Max1023}),
    [](const auto& info) { return std::string(info.param.name); });

// An interlaced image is put together from its passes: every pixel lands
// where the same image without interlacing has it, for sizes whose passes
// are empty, one pixel or ragged at the edges, in any band height.
TEST_F(ImageReaderTest, InterlacedImagesGiveTheRowsOfTheirPlainTwin) {
    struct Size {
        int width;
        int height;
    };
    // 1 x 1 leaves most interlace passes empty, and 1 x 9 and 9 x 1 give passes of single pixels.
    // 8 x 8 is one whole Adam7 tile, while 13 x 11 and 3 x 17 end in partial tiles at the right
    // and bottom edges.
    for (const Size size : {Size{1, 1}, Size{1, 9}, Size{9, 1}, Size{2, 2}, Size{8, 8}, Size{13, 11}, Size{3, 17}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        // The fields are filled by position: width, height, colour type, bit depth, the interlace
        // flag, the samples, and the two lists that the palette case below also fills, left empty
        // here.
        testing::PngSpec def{size.width, size.height, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}, {}, {}};
        // Each byte differs from its neighbours, so a pixel or channel put in the wrong place
        // changes the result. For example, i = 10 gives 70 + 2 = 72. The product is cut to its low
        // byte once i * 7 passes 255.
        for (int i = 0; i < size.width * size.height * 4; ++i) def.samples.push_back(static_cast<std::uint8_t>(i * 7 + i / 5));
        testing::WritePng(Path("plain.png"), def);
        // The two files share every sample and differ only in the interlace flag.
        def.interlaced = true;
        testing::WritePng(Path("interlaced.png"), def);
        for (const int band : {1, 3, 64}) {
            std::string error;
            // Both files are compared with the samples themselves rather than with each other, so
            // a fault shared by both readers would still show. The band heights 1, 3 and 64 give
            // single rows, ragged bands and one band for the whole image.
            EXPECT_EQ(ReadAll(Path("interlaced.png"), band, error), def.samples) << "band " << band << ": " << error;
            EXPECT_EQ(ReadAll(Path("plain.png"), band, error), def.samples) << "band " << band << ": " << error;
        }
    }
}

// The width and height in `def` are left 0 by each case because ExpandToRgba always overwrites
// them with 2 x 1.
struct LayoutCase {
    const char* name;
    testing::PngSpec def;
    Bytes rgba;  // of the 2 x 1 image
};

class PngLayouts : public ImageReaderTest, public ::testing::WithParamInterface<LayoutCase> {};

// One row of two pixels, read with band 1, must expand to exactly the eight RGBA bytes of the
// case.
TEST_P(PngLayouts, ExpandToRgba) {
    testing::PngSpec def = GetParam().def;
    def.width = 2;
    def.height = 1;
    testing::WritePng(Path("layout.png"), def);
    std::string error;
    EXPECT_EQ(ReadAll(Path("layout.png"), 1, error), GetParam().rgba) << error;
}

// Grey2: 0x60 is bits 01 10 0000, so the first pixel is 1 and the second is 2, and the last four
// bits pad the row. Rgb16Scaled: the first pixel is R 0x01FF, G 0, B 0xFFFF, giving 2, 0, 255, and
// the second pixel is all zero. GreyAlpha8: the grey value fills R, G and B, and the alpha is
// kept. PaletteAlphaFromTrns: indices 0 and 1 pick 9,8,7 and 6,5,4, and index 0 takes alpha 77
// from the single transparency entry. Index 1 has no entry there and is opaque.
INSTANTIATE_TEST_SUITE_P(
    Images, PngLayouts,
    ::testing::Values(
        // 2-bit grey 1 and 2 are 85 and 170.
        LayoutCase{"Grey2", {0, 0, PNG_COLOR_TYPE_GRAY, 2, false, {0x60}, {}, {}}, {85, 85, 85, 255, 170, 170, 170, 255}},
        // 16-bit samples are scaled, not cut: 0x01FF / 257 = 1.99 gives 2.
        LayoutCase{"Rgb16Scaled",
                   {0, 0, PNG_COLOR_TYPE_RGB, 16, false, {0x01, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}, {}, {}},
                   {2, 0, 255, 255, 0, 0, 0, 255}},
        LayoutCase{"GreyAlpha8", {0, 0, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {10, 20, 30, 255}, {}, {}},
                   {10, 10, 10, 20, 30, 30, 30, 255}},
        LayoutCase{"RgbaKeepsAlpha", {0, 0, PNG_COLOR_TYPE_RGBA, 8, false, {1, 2, 3, 0, 4, 5, 6, 128}, {}, {}},
                   {1, 2, 3, 0, 4, 5, 6, 128}},
        LayoutCase{"PaletteAlphaFromTrns",
                   {0, 0, PNG_COLOR_TYPE_PALETTE, 8, false, {0, 1}, {9, 8, 7, 6, 5, 4}, {77}},
                   {9, 8, 7, 77, 6, 5, 4, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

// A case with a non-empty openError must fail in OpenImage. Otherwise the open must succeed, and
// the read error must start with readError.
struct BrokenCase {
    const char* name;
    std::string content;  // empty name: no file at all
    std::string openError;
    std::string readError;
};

// Writes a valid PNG through the test writer and returns its bytes, so a case can cut or corrupt a
// real file.
std::string PngBytes(const testing::PngSpec& def, const std::string& scratch) {
    testing::WritePng(scratch, def);
    std::ifstream in(scratch, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ImageReaderTest, BrokenFilesGiveTheirMessages) {
    testing::PngSpec rgb{8, 8, PNG_COLOR_TYPE_RGB, 8, false, Bytes(8 * 8 * 3, 0x40), {}, {}};
    // Raw data that does not compress, so a cut lands in the middle rows.
    for (std::size_t i = 0; i < rgb.samples.size(); ++i) rgb.samples[i] = static_cast<std::uint8_t>(i * 97 + i / 7);
    // Every case below that uses PNG bytes starts from this 8 x 8 RGB file.
    const std::string png = PngBytes(rgb, Path("scratch.png"));
    std::string badCrc = png;
    // The 8-byte signature, the 4-byte length, the 4-byte "IHDR" and 13 bytes of header data come
    // to 29, so byte 29 is the first byte of the IHDR CRC. Flipping one bit there must fail the
    // open.
    badCrc[29] = static_cast<char>(badCrc[29] ^ 1);  // the IHDR CRC

    const BrokenCase cases[] = {
        {"Empty", "", "not a PNG or PPM image", ""},
        {"Gif", "GIF89a....", "not a PNG or PPM image", ""},
        {"P5", "P5\n1 1\n255\n\x01", "not a PNG or PPM image", ""},
        {"MaxvalZero", "P6\n1 1\n0\n\x01\x01\x01", "maxval 0 outside 1 to 65535", ""},
        {"MaxvalTooBig", "P3\n1 1\n65536\n1 1 1\n", "maxval 65536 outside 1 to 65535", ""},
        {"HeaderCut", "P6\n4", "PPM header incomplete", ""},
        {"ZeroWidth", "P6\n0 1\n255\n", "image size out of range", ""},
        {"P6Truncated", "P6\n2 3\n255\n" + std::string(6 * 2 - 1, 'x'), "", "truncated at line 1"},
        {"P3Truncated", "P3\n1 2\n255\n1 2 3 4 5", "", "truncated at line 1"},
        {"P3BadSample", "P3\n1 1\n255\n1 x 3", "", "bad sample at line 0"},
        {"P3AboveMaxval", "P3\n1 1\n100\n1 101 3", "", "sample 101 above maxval 100 at line 0"},
        {"PngTruncated", png.substr(0, png.size() * 2 / 3), "", "truncated at line "},
        {"PngBadCrc", badCrc, "IHDR: CRC error", ""},
    };
    for (const BrokenCase& c : cases) {
        const std::string path = Path(std::string(c.name));
        testing::WriteFile(path, c.content);
        std::string error;
        OpenedImage image = OpenImage(path);
        // Open failures must give no reader and exactly the expected message; nothing is read
        // after them.
        if (!c.openError.empty()) {
            EXPECT_EQ(image.reader, nullptr) << c.name;
            EXPECT_EQ(image.error, c.openError) << c.name;
            continue;
        }
        ASSERT_NE(image.reader, nullptr) << c.name << ": " << image.error;
        // The whole height is read in one call, as a single band.
        Bytes rows(static_cast<std::size_t>(image.reader->width() * image.reader->height()) * 4);
        error = image.reader->ReadRows(rows.data(), image.reader->height());
        // Only the prefix is compared, which lets PngTruncated match any line number. The
        // emptiness check still requires each of these cases to fail somewhere in the read.
        EXPECT_EQ(error.substr(0, c.readError.size()), c.readError) << c.name << ": " << error;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

// The message is "cannot read: " followed by the system's text for the open error.
TEST_F(ImageReaderTest, MissingFileCannotBeRead) {
    const OpenedImage image = OpenImage(Path("missing.png"));
    EXPECT_EQ(image.error, "cannot read: No such file or directory");
}

}  // namespace
}  // namespace hostcommon

// Raster data written by the image library, read back into the reader's
// planes. The page runs through the production engine, plane encoder and job
// writer; a converter stand-in gives full ink inside rectangles and a
// halftone stand-in turns full ink into full dot bytes, so every raster
// record the encoder writes is known. Raw, PackBits and deflate records must
// give the same planes, with full coverage exactly over the rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "encoder/ym_plane_encoder.h"
#include "engine/ym_engine.h"
#include "imgproc/rasterprep.h"
#include "kit/capture_host.h"
#include "kit/record_presets.h"
#include "kit/stand_ins.h"
#include "kit/test_machine.h"
#include "reader/ympfile.h"
#include "stages/stage_table.h"
#include "writer/production_job_writer.h"

namespace raster_round_trip {
namespace {

using rasterprep::LineRecord;
using rasterprep::StageTable;
using ympreader::CYmpFile;

constexpr std::int32_t kWidth = 64;  // band width, pixels at 600 dpi
constexpr std::int32_t kBandLines = 16;
constexpr std::int32_t kBands = 3;
constexpr std::int32_t kPlatenUnits = 1200;  // a 2-inch platen, 1/600 inch
constexpr std::int32_t kDotsPerByte = 8;     // halftone type 6: one bit per dot
constexpr int kFull = 16384;

// The rectangles, in pixels: colour (black and cyan) and white. Edges fall
// on whole raster bytes and whole plane rows (8 pixels across, 4 lines down).
struct Rect {
    std::int32_t x0, y0, x1, y1;  // x1, y1 exclusive
    bool Holds(std::int32_t x, std::int32_t y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};
constexpr Rect kColourRect{16, 8, 48, 40};
constexpr Rect kWhiteRect{8, 8, 56, 40};

// Band pixels: red 255 marks black and cyan, green 255 marks white; the
// blue byte carries the page line. The line records hold black, yellow,
// cyan, magenta in planes 0-3, then white.
class RectConverter final : public rasterprep::ColourConverter {
public:
    std::int32_t RegisterTransparentRow(std::int32_t, const std::uint8_t*) override { return 0; }
    std::int32_t ConvertLine(const rasterprep::LookupTable&, const rasterprep::ColourLine& in,
                             LineRecord& out) override {
        for (std::int32_t p = 0; p < out.planes; ++p) {
            for (std::int32_t x = 0; x < out.samples; ++x) {
                const std::uint8_t* px = in.rgb + 3 * std::min(x, in.width - 1);
                const bool colour = px[0] == 255 && (p == 0 || p == 2);
                const bool white = px[1] == 255 && p >= 4;
                out.lines16[p][x] = colour || white ? 0xFF00 : 0;
            }
        }
        return 0;
    }
    std::int32_t ApplyCalibration(LineRecord&, std::int32_t) override { return 0; }
    std::int32_t Release() override { return 0; }
};

// A dot byte is full when the first pixel it covers has ink, else empty.
class FullDotHalftone final : public rasterprep::HalftoneEngine {
public:
    std::int32_t Line(const LineRecord& in, LineRecord& out, std::int32_t first,
                      std::int32_t last) override {
        out.blank = in.blank;
        out.leadIn = in.leadIn;
        if (in.blank != 0) return 0;
        for (std::int32_t p = first; p <= last && p < out.planes; ++p) {
            for (std::int32_t b = 0; b < out.samples; ++b) {
                const std::int32_t x = b * kDotsPerByte;
                out.lines8[p][b] = x < in.samples && in.lines16[p][x] != 0 ? 0xFF : 0;
            }
        }
        return 0;
    }
    std::int32_t LineSplit(const LineRecord& in, LineRecord& out, std::int32_t first,
                           std::int32_t last) override {
        return Line(in, out, first, last);
    }
    std::int32_t ConvertRawLine(rasterprep::ColourConverter&, const std::uint8_t*, std::uint16_t* const*,
                                std::int32_t, std::int32_t, std::int32_t) override {
        return 0;
    }
    std::int32_t Reset() override { return 0; }
    std::int32_t Release() override { return 0; }
};

// The planes one parse gave: the block's and the Total's.
struct ReadPlanes {
    int width = 0, rows = 0, channels = 0;
    std::vector<std::uint16_t> colour, white, totalColour, totalWhite;
    bool compressMode[3] = {false, false, false};  // the job sets raster mode 0, 1, 2
};

// Marks the raster modes the job's compress commands set: "##", the BE16
// code, a BE32 length of 8, then the mode byte.
void FindCompressModes(const std::vector<std::uint8_t>& job, ReadPlanes& read) {
    const std::uint8_t head[] = {'#', '#', 0x00, 0x0B, 0, 0, 0, 8};
    for (auto at = job.begin(); (at = std::search(at, job.end(), std::begin(head), std::end(head))) != job.end();
         ++at) {
        if (job.end() - at > 8 && at[8] < 3) read.compressMode[at[8]] = true;
    }
}

// Every layer (the block, then the Total) previews, and every preview pixel
// whose entries hold no ink and no white is exactly the background (blue,
// green, red): the given one when white is used, else white. Pixels under
// the colour rectangle are not.
void ExpectBlankEntriesShowTheBackground(CYmpFile& file, bool white) {
    const std::uint32_t shown = 0x336699;
    const std::uint8_t background[3] = {white ? std::uint8_t{0x33} : std::uint8_t{0xFF},
                                        white ? std::uint8_t{0x66} : std::uint8_t{0xFF},
                                        white ? std::uint8_t{0x99} : std::uint8_t{0xFF}};
    const ympreader::PlaneSet& total = file.PlaneSets().back();
    const auto entries = static_cast<std::size_t>(file.PlaneRows()) * static_cast<std::size_t>(total.width);
    for (int layer = 0; layer <= file.GetLayerCount(); ++layer) {
        SCOPED_TRACE(layer);
        ASSERT_EQ(file.MakePreview(layer, 0, false, false, shown), 1);
        const auto image = file.PreviewImage();
        ASSERT_GE(image.size(), 3 * entries);
        std::size_t blank = 0, inked = 0;
        for (std::size_t e = 0; e < entries; ++e) {
            const bool noInk = std::all_of(&total.colour[4 * e], &total.colour[4 * e + 4],
                                           [](std::uint16_t v) { return v == 0; }) &&
                               (total.white.empty() || total.white[e] == 0);
            const bool isBackground = std::equal(background, background + 3, &image[3 * e]);
            if (noInk) {
                ++blank;
                ASSERT_TRUE(isBackground) << "entry " << e;
            } else if (total.colour[4 * e] != 0) {
                ++inked;
                EXPECT_FALSE(isBackground) << "entry " << e;
            }
        }
        EXPECT_GT(blank, 0u);
        EXPECT_GT(inked, 0u);
    }
}

class RasterRoundTripTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        WriteInkCurves();
        stages.Edit([](StageTable& t) {
            t.jobWriter = &rasterprep::MakeProductionJobWriter;
            t.planeEncoder = &rasterprep::YMPlaneEncoder::Create;
            t.engine = [] { return std::unique_ptr<rasterprep::Engine>(std::make_unique<rasterprep::YMEngine>()); };
            t.colourConverter = [](const rasterprep::ColourConverterConfig&, std::int32_t&) {
                return std::unique_ptr<rasterprep::ColourConverter>(std::make_unique<RectConverter>());
            };
            t.halftone = [](const rasterprep::HalftoneConfig&, std::int32_t&) {
                return std::unique_ptr<rasterprep::HalftoneEngine>(std::make_unique<FullDotHalftone>());
            };
        });
    }

    // The encoder's ink-curve files: rows 0-3 of 17 points, rising.
    void WriteInkCurves() const {
        std::string text = "# test ink curves\r\n";
        for (int id = 0; id < 4; ++id) {
            text += std::to_string(id);
            for (int i = 0; i < 17; ++i) text += "," + std::to_string(id * i * 100 / 48);
            text += "\r\n";
        }
        for (const char* name : {"QZK8n.ymf", "QZK8n_W.ymf"}) {
            std::ofstream(machine.driverDir() / name, std::ios::binary) << text;
        }
    }

    // Writes the page with `compression` and reads it back.
    ReadPlanes RunJob(bool white, std::int32_t compression) {
        rasterprep::kit::CaptureHost host;
        rasterprep::kit::Records records = rasterprep::kit::HostPreset();
        if (white) rasterprep::kit::SetColourWhite(records);
        records.job.compression = compression;
        records.job.platen.width = kPlatenUnits;
        records.job.platen.height = kPlatenUnits;
        records.print.resolution = {0, 0};
        records.print.autoSetting = 0;  // keep halftone type 6: every plane 1-bit
        records.print.halftoneType = 6;

        ReadPlanes read;
        std::int32_t error = 0;
        const YMHandle handle = OpenYMImgProcessParam(&records.job, &records.print, kWidth,
                                                      host.user(), host.callback(), &error);
        EXPECT_NE(handle, -1) << "open failed with " << error;
        if (handle == -1) return read;
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = kWidth;
        header.biHeight = kBandLines;
        std::vector<std::uint8_t> rows(kWidth * kBandLines * 3);
        for (std::int32_t b = 0; b < kBands; ++b) {
            for (std::int32_t l = 0; l < kBandLines; ++l) {
                const std::int32_t y = b * kBandLines + l;
                for (std::int32_t x = 0; x < kWidth; ++x) {
                    std::uint8_t* px = rows.data() + 3 * (l * kWidth + x);
                    px[0] = kColourRect.Holds(x, y) ? 255 : 0;
                    px[1] = white && kWhiteRect.Holds(x, y) ? 255 : 0;
                    px[2] = static_cast<std::uint8_t>(y);
                }
            }
            EXPECT_EQ(YMImgProcess(handle, rows.data(), &header, kBandLines * b, 0, 0), 0);
        }
        EXPECT_EQ(YMEndPage(handle, 0), 0);
        EXPECT_EQ(CloseYMImgProcessParam(handle), 0);

        const std::vector<std::uint8_t> job = host.spool();
        FindCompressModes(job, read);
        CYmpFile file{std::span<const std::uint8_t>(job)};
        std::string detail;
        std::uint32_t background = 0xFFFFFF;
        EXPECT_EQ(file.Parse(detail, 0, background, true), 0) << detail;
        const auto& sets = file.PlaneSets();
        EXPECT_EQ(sets.size(), 2u);
        if (sets.size() != 2u) return read;
        ExpectBlankEntriesShowTheBackground(file, white);
        read.width = sets[0].width;
        read.rows = file.PlaneRows();
        read.channels = file.Settings().channels;
        read.colour.assign(sets[0].colour.begin(), sets[0].colour.end());
        read.white.assign(sets[0].white.begin(), sets[0].white.end());
        read.totalColour.assign(sets[1].colour.begin(), sets[1].colour.end());
        read.totalWhite.assign(sets[1].white.begin(), sets[1].white.end());
        return read;
    }

    rasterprep::kit::TestMachine machine;
    rasterprep::kit::StandIns stages;
};

// Entries of one plane (channel `c` of `stride` interleaved, or the white
// plane with stride 1) hold full coverage exactly over the rectangle and 0
// elsewhere. A raster byte covers 8 pixels at 600 dpi, 16 dots at 1200; an
// entry covers 8 dots across and 8 lines at 1200 dpi (4 pixel lines), and
// the rows run bottom to top.
void ExpectFullRectangle(const std::vector<std::uint16_t>& plane, int stride, int c, int width, int rows,
                         const Rect& r) {
    const int x0 = r.x0 * 2 / 8, x1 = r.x1 * 2 / 8;
    const int y0 = rows - r.y1 / 4, y1 = rows - r.y0 / 4;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
            ASSERT_EQ(plane[static_cast<std::size_t>((y * width + x) * stride + c)], inside ? kFull : 0)
                << "entry (" << x << ", " << y << ")";
        }
    }
}

TEST_P(RasterRoundTripTest, CompressedRecordsGiveTheRawPlanes) {
    const bool white = GetParam();
    const ReadPlanes raw = RunJob(white, 0);
    ASSERT_GT(raw.width, 0);
    ASSERT_EQ(raw.channels, 4);
    EXPECT_EQ(raw.white.empty(), !white);
    EXPECT_FALSE(raw.compressMode[1] || raw.compressMode[2]);

    // The reader's channels are cyan, magenta, yellow, black.
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        if (c == 0 || c == 3) {
            ExpectFullRectangle(raw.colour, 4, c, raw.width, raw.rows, kColourRect);
        } else {
            EXPECT_TRUE(std::ranges::all_of(raw.colour, [&, i = 0](std::uint16_t v) mutable {
                return i++ % 4 != c || v == 0;
            }));
        }
    }
    if (white) {
        ExpectFullRectangle(raw.white, 1, 0, raw.width, raw.rows, kWhiteRect);
    }
    // One block, printed once: the Total is the block.
    EXPECT_EQ(raw.totalColour, raw.colour);
    EXPECT_EQ(raw.totalWhite, raw.white);

    for (const std::int32_t compression : {1, 2}) {
        SCOPED_TRACE(compression);
        const ReadPlanes packed = RunJob(white, compression);
        EXPECT_TRUE(packed.compressMode[compression]);
        EXPECT_EQ(packed.width, raw.width);
        EXPECT_EQ(packed.colour, raw.colour);
        EXPECT_EQ(packed.white, raw.white);
        EXPECT_EQ(packed.totalColour, raw.totalColour);
    }
}

INSTANTIATE_TEST_SUITE_P(Inks, RasterRoundTripTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ColourWhite" : "Colour"; });

}  // namespace
}  // namespace raster_round_trip

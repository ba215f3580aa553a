// Jobs written by the image library through its exports, read back by the
// print-file reader: the job parses, the settings survive and the layers
// match the ink set. The page runs through the production job writer and
// plane encoder with stand-ins for the colour stages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "encoder/ym_plane_encoder.h"
#include "imgproc/rasterprep.h"
#include "joblang/joblang.h"
#include "kit/capture_host.h"
#include "kit/record_presets.h"
#include "kit/stand_ins.h"
#include "kit/test_machine.h"
#include "reader/ympfile.h"
#include "stages/stage_table.h"
#include "writer/production_job_writer.h"

namespace {

using rasterprep::StageTable;
using ympreader::CYmpFile;

// Width of every band in pixels, also passed to the open as the line width; one band of RGB rows
// is 64 × 8 × 3 = 1536 bytes.
constexpr std::int32_t kWidth = 64;      // band width, pixels
constexpr std::int32_t kBandLines = 8;
// Used for both platen width and platen height; the reader must report both back unchanged.
constexpr std::int32_t kPlatenUnits = 1200;  // a 2-inch platen, 1/600 inch

// Chooses the ink preset in RunJob and the expected ink bits in the test. kColour expects the
// colour bit only, kWhite the white bit only, and kColourWhite both.
enum class Inks { kColour, kColourWhite, kWhite };

// One parameterised run. compression, resolution and copies go into the records before the open,
// and xDpi and yDpi are what the reader must report for that resolution; in kCases, {0, 0} gives
// 600 × 600, {3, 4} gives 1200 × 900 and {4, 4} gives 900 × 900.
struct RoundTripCase {
    const char* name;
    Inks inks;
    std::int32_t compression;
    RESOLUTION resolution;
    std::int32_t copies;
    int xDpi, yDpi;  // as the reader reports them
};

// Lets gtest print a failing case by its name rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const RoundTripCase& c) { return out << c.name; }

class RoundTripTest : public ::testing::TestWithParam<RoundTripCase> {
protected:
    void SetUp() override {
        WriteInkCurves();
        stages.WriteJobLanguage();
        stages.Edit([](StageTable& t) {
            t.jobWriter = &rasterprep::MakeProductionJobWriter;
            t.planeEncoder = &rasterprep::YMPlaneEncoder::Create;
        });
    }

    // The encoder's ink-curve files: rows 0-3 of 17 points, rising.
    void WriteInkCurves() const {
        // Row id holds its id, then 17 values id·i·100/48 in integer division. Row 0 is all zero,
        // and row 1 runs 0, 2, 4, … up to 33 at i = 16. Row 3 reaches 3·16·100/48 = 100.
        std::string text = "# test ink curves\r\n";
        for (int id = 0; id < 4; ++id) {
            text += std::to_string(id);
            for (int i = 0; i < 17; ++i) text += "," + std::to_string(id * i * 100 / 48);
            text += "\r\n";
        }
        // The same text goes to both file names in the driver directory; binary mode keeps the
        // "\r\n" line ends byte for byte.
        for (const char* name : {"QZK8n.ymf", "QZK8n_W.ymf"}) {
            std::ofstream(machine.driverDir() / name, std::ios::binary) << text;
        }
    }

    // Runs the page: band 0 and band 2 with pixels, band 1 blank.
    void RunJob(const RoundTripCase& c) {
        // The preset is applied first and the per-case fields are assigned after it, so
        // compression, copies, name, resolution and platen always take the case's values.
        switch (c.inks) {
        case Inks::kColour: rasterprep::kit::SetColourOnly(records); break;
        case Inks::kColourWhite: rasterprep::kit::SetColourWhite(records); break;
        case Inks::kWhite: rasterprep::kit::SetWhiteOnly(records); break;
        }
        records.job.compression = c.compression;
        records.job.copies = c.copies;
        rasterprep::kit::SetText(records.job.jobName, std::string("round trip ") + c.name);
        records.print.resolution = c.resolution;
        records.job.platen.width = kPlatenUnits;
        records.job.platen.height = kPlatenUnits;

        // On failure the open returns -1 and leaves its code in error. The ASSERT returns only
        // from this helper, which is why the test wraps the call in ASSERT_NO_FATAL_FAILURE.
        std::int32_t error = 0;
        const YMHandle handle = OpenYMImgProcessParam(&records.job, &records.print, kWidth,
                                                      host.user(), host.callback(), &error);
        ASSERT_NE(handle, -1) << "open failed with " << error;
        // Only size, width and height are set; the height is positive and equal to the band's line
        // count.
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = kWidth;
        header.biHeight = kBandLines;
        // Every pixel is the same mid grey, 90 in all three channels.
        const std::vector<std::uint8_t> rows(kWidth * kBandLines * 3, 90);
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(YMImgProcess(handle, b == 1 ? nullptr : rows.data(), &header,
                                   kBandLines * b, 0, 0),
                      0);
        }
        // The page is ended before the handle is closed, and each call must return 0.
        EXPECT_EQ(YMEndPage(handle, 0), 0);
        EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    }

    rasterprep::kit::TestMachine machine;
    rasterprep::kit::StandIns stages;
    rasterprep::kit::CaptureHost host;
    rasterprep::kit::Records records = rasterprep::kit::HostPreset();
};

TEST_P(RoundTripTest, ReadsBackWhatWasWritten) {
    const RoundTripCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(RunJob(c));
    // The bytes the capture host received through the write callback make up the whole job handed
    // to the reader.
    const std::vector<std::uint8_t> job = host.spool();
    CYmpFile file{std::span<const std::uint8_t>(job)};
    std::string detail;
    // Seeded with a value that is not white, so the check below shows that Parse replaced it with
    // 0xFFFFFF for jobs without white.
    std::uint32_t background = 0x123456;
    // A nonzero return fails the test and prints Parse's detail text; on success the detail must
    // also be empty.
    ASSERT_EQ(file.Parse(detail, 0, background, true), 0) << detail;
    EXPECT_EQ(detail, "");

    const ympreader::JobSettings& s = file.Settings();
    // kColourWhite makes both flags true, so its expected ink byte is kInkColour | kInkWhite.
    const bool colour = c.inks != Inks::kWhite;
    const bool white = c.inks != Inks::kColour;
    const auto ink = static_cast<std::uint8_t>((colour ? joblang::kInkColour : 0) |
                                               (white ? joblang::kInkWhite : 0));
    EXPECT_EQ(s.inkConfiguration, ink);
    // The colour mode read back is 2 when white ink is used and 1 otherwise.
    EXPECT_EQ(s.colourMode, white ? 2 : 1);
    EXPECT_EQ(s.channels, 4);
    EXPECT_EQ(s.platenWidthUnits, kPlatenUnits);
    EXPECT_EQ(s.platenHeightUnits, kPlatenUnits);
    EXPECT_EQ(s.printCount, c.copies);
    EXPECT_EQ(s.jobName, std::string("round trip ") + c.name);
    EXPECT_EQ(s.xResolution, c.xDpi);
    EXPECT_EQ(s.yResolution, c.yDpi);
    if (!white) {
        EXPECT_EQ(background, 0xFFFFFFu);
    }

    // Every layer carries the job's inks and no other; the plane sets are
    // the blocks' and the Total, with a white plane only when white is used.
    ASSERT_GE(file.GetLayerCount(), 1);
    // ORs the low two bits of every layer's kind, where bit 1 marks colour and bit 2 marks white.
    // A layer with neither bit fails.
    int kinds = 0;
    for (int i = 0; i < file.GetLayerCount(); ++i) {
        const int kind = file.GetLayerKind(i) & 3;
        EXPECT_NE(kind, 0) << "layer " << i;
        if (!colour) {
            EXPECT_EQ(kind & 1, 0) << "layer " << i;
        }
        if (!white) {
            EXPECT_EQ(kind & 2, 0) << "layer " << i;
        }
        kinds |= kind;
    }
    // Each ink the job uses must appear in at least one layer, and no other ink may appear.
    EXPECT_EQ(kinds, (colour ? 1 : 0) | (white ? 2 : 0));
    // At least two plane sets are required: the blocks and the Total.
    ASSERT_GE(file.PlaneSets().size(), 2u);
    for (const ympreader::PlaneSet& set : file.PlaneSets()) {
        // Each plane set is as wide as the reader's line buffer.
        EXPECT_EQ(set.width, file.LineBufferSize());
        EXPECT_EQ(set.white.empty(), !white);
    }

    // The page carries no raster data, so every layer, the Total included,
    // previews as the background alone: the given one (blue, green, red) when
    // white is used, else white.
    const std::uint32_t shown = 0x336699;
    const std::uint8_t expected[3] = {white ? std::uint8_t{0x33} : std::uint8_t{0xFF},
                                      white ? std::uint8_t{0x66} : std::uint8_t{0xFF},
                                      white ? std::uint8_t{0x99} : std::uint8_t{0xFF}};
    // Only PlaneRows × first-set width × 3 bytes are compared; a longer preview image is allowed.
    const std::size_t bytes = static_cast<std::size_t>(file.PlaneRows()) *
                              static_cast<std::size_t>(file.PlaneSets()[0].width) * 3;
    // The loop runs to GetLayerCount inclusive, so the index one past the last layer is previewed
    // too.
    for (int layer = 0; layer <= file.GetLayerCount(); ++layer) {
        SCOPED_TRACE(layer);
        // MakePreview must return 1, and each layer stops at its first mismatched byte.
        ASSERT_EQ(file.MakePreview(layer, 0, false, false, shown), 1);
        const auto image = file.PreviewImage();
        ASSERT_GE(image.size(), bytes);
        for (std::size_t i = 0; i < bytes; ++i) {
            // expected[i % 3] cycles the three channel bytes across each pixel.
            ASSERT_EQ(image[i], expected[i % 3]) << "byte " << i;
        }
    }
}

// Three ink sets, each with raw (0), PackBits (1) and deflate (2) compression, with different copy
// counts so printCount is checked for each case.
const RoundTripCase kCases[] = {
    {"ColourRaw", Inks::kColour, 0, {0, 0}, 1, 600, 600},
    {"ColourPackBits", Inks::kColour, 1, {3, 4}, 2, 1200, 900},
    {"ColourDeflate", Inks::kColour, 2, {4, 4}, 3, 900, 900},
    {"ColourWhiteRaw", Inks::kColourWhite, 0, {0, 0}, 1, 600, 600},
    {"ColourWhitePackBits", Inks::kColourWhite, 1, {3, 4}, 4, 1200, 900},
    {"ColourWhiteDeflate", Inks::kColourWhite, 2, {0, 0}, 5, 600, 600},
    {"WhiteRaw", Inks::kWhite, 0, {0, 0}, 1, 600, 600},
    {"WhitePackBits", Inks::kWhite, 1, {3, 4}, 6, 1200, 900},
    {"WhiteDeflate", Inks::kWhite, 2, {4, 4}, 7, 900, 900},
};

// The test-name generator appends each case's name, so the runs appear as
// Modes/RoundTripTest.ReadsBackWhatWasWritten/ColourRaw and so on.
INSTANTIATE_TEST_SUITE_P(Modes, RoundTripTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Pages printed through a transfer file with the production stages and the
// reference data set, through the exports and with the clock fixed: the mask
// scales the converter's colour and white levels, shows in the preview, and
// a file without records changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "envhelpers/envhelpers.h"
#include "imgproc/rasterprep.h"
#include "job_records.h"
#include "joblang/joblang.h"
#include "kit/capture_host.h"
#include "kit/record_presets.h"
#include "kit/test_machine.h"
#include "kit/transfer_builder.h"
#include "preview/png_decode.h"
#include "refdata/refdata.h"
#include "stages/stage_table.h"

namespace rasterprep::e2e {
namespace {

// The ink levels each plane receives for halftoning, in line order; dots
// are left out.
struct Samples {
    std::mutex mutex;
    std::vector<std::vector<std::uint16_t>> planes;
};

class SampleRecorder final : public HalftoneEngine {
public:
    explicit SampleRecorder(Samples& samples) : samples_(samples) {}

    std::int32_t Line(const LineRecord& in, LineRecord&, std::int32_t first, std::int32_t last) override {
        if (in.leadIn != 0) return 0;
        const std::lock_guard lock(samples_.mutex);
        if (samples_.planes.size() < static_cast<std::size_t>(in.planes)) {
            samples_.planes.resize(static_cast<std::size_t>(in.planes));
        }
        for (std::int32_t p = first; p <= last && p < in.planes; ++p) {
            const std::span<std::uint16_t> line = Plane16(in, p);
            auto& plane = samples_.planes[static_cast<std::size_t>(p)];
            plane.insert(plane.end(), line.begin(), line.end());
        }
        return 0;
    }
    std::int32_t LineSplit(const LineRecord& in, LineRecord& out, std::int32_t first, std::int32_t last) override {
        return Line(in, out, first, last);
    }
    std::int32_t ConvertRawLine(ColourConverter&, const std::uint8_t*, std::uint16_t* const*, std::int32_t,
                                std::int32_t, std::int32_t) override {
        return 0;
    }
    std::int32_t Reset() override { return 0; }
    std::int32_t Release() override { return 0; }

private:
    Samples& samples_;
};

class MaskPrint : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Built once: the set is the same for every test.
        files_ = new std::vector<qzdata::RefFile>(qzdata::BuildReferenceSet());
    }
    static void TearDownTestSuite() {
        delete files_;
        files_ = nullptr;
    }

    void SetUp() override {
        ASSERT_EQ(qzdata::InstallFiles(machine.driverDir(), *files_), "");
        setenv("QZ_FIXED_TIME", "1700000000", 1);
        kit::SetColourWhite(records);
    }
    void TearDown() override { unsetenv("QZ_FIXED_TIME"); }

    // The colour files named in the record, as the AutoSetting step would
    // for a 600 dpi colour and white job, and the page's levels taken as
    // they stand: no ink limit, no choke.
    void FixedColour(std::int32_t halftoneType) {
        records.print.autoSetting = 0;
        records.print.halftoneType = halftoneType;
        records.print.inkLimit = 400;
        records.print.inkLimitCurve = 1.0f;
        records.print.white.chokeOn = 0;
        kit::SetText(records.print.calibrationPath, envhelpers::GetDriverDirA() + "QZK8nN_WCMYK.ymc");
        kit::SetText(records.print.lutPath, envhelpers::GetDriverDirA() + "QZK8nN_WCMYK.ymr");
    }

    void Platen(std::int32_t width, std::int32_t height) {
        records.job.platen.width = width;
        records.job.platen.height = height;
    }

    // A mask file of `width` pixels whose lines 0 to lines - 1 are all `m`.
    std::string UniformMask(const char* name, std::int32_t width, std::int32_t lines, std::uint8_t m) const {
        kit::TransferBuilder file(static_cast<std::uint16_t>(width));
        const std::vector<std::uint8_t> line(static_cast<std::size_t>(width), m);
        for (std::int32_t i = 0; i < lines; ++i) {
            file.RawLine(static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(width), 0, line);
        }
        const auto path = machine.Scratch(name);
        file.Write(path);
        return path.string();
    }

    void ThroughFile(const std::string& path) {
        records.print.transferMode = 2;
        kit::SetText(records.print.transferPath, path);
    }

    // One page of `lines` lines of `width` pixels, in bands of 16 lines, each
    // pixel from `pixel`; the job. Every call must succeed.
    template <class Pixel>
    Bytes Print(std::int32_t width, std::int32_t lines, const Pixel& pixel) {
        kit::CaptureHost host;
        std::int32_t error = 0;
        const YMHandle page =
            OpenYMImgProcessParam(&records.job, &records.print, width, host.user(), host.callback(), &error);
        EXPECT_NE(page, -1) << error;
        if (page == -1) return {};
        for (std::int32_t top = 0; top < lines; top += kBand) {
            const std::int32_t h = std::min(kBand, lines - top);
            std::vector<std::uint8_t> rows;
            for (std::int32_t y = top; y < top + h; ++y) {
                for (std::int32_t x = 0; x < width; ++x) {
                    const std::array<std::uint8_t, 3> rgb = pixel(x, y);
                    rows.insert(rows.end(), rgb.begin(), rgb.end());
                }
            }
            BITMAPINFOHEADER header{};
            header.biSize = sizeof header;
            header.biWidth = width;
            header.biHeight = h;
            header.biPlanes = 1;
            header.biBitCount = 24;
            EXPECT_EQ(YMImgProcess(page, rows.data(), &header, top, 0, 0), 0) << "line " << top;
        }
        EXPECT_EQ(YMEndPage(page, 0), 0);
        EXPECT_EQ(CloseYMImgProcessParam(page), 0);
        return host.spool();
    }

    static std::vector<Record> Split(const Bytes& job) {
        std::optional<std::vector<Record>> records = SplitJob(job);
        EXPECT_TRUE(records.has_value());
        return records.value_or(std::vector<Record>{});
    }

    static constexpr std::int32_t kBand = 16;
    static inline std::vector<qzdata::RefFile>* files_ = nullptr;
    kit::TestMachine machine;
    kit::Records records = kit::HostPreset();
};

std::array<std::uint8_t, 3> Gradient(std::int32_t x, std::int32_t y) {
    return {static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(255 - y * 4),
            static_cast<std::uint8_t>((x * y) % 256)};
}

TEST_F(MaskPrint, AFileWithoutRecordsChangesNoByteOfTheJob) {
    constexpr std::int32_t kWidth = 48, kLines = 40;
    const Bytes plain = Print(kWidth, kLines, Gradient);
    ThroughFile(UniformMask("empty.ymtr", kWidth, 0, 0));
    const Bytes masked = Print(kWidth, kLines, Gradient);
    ASSERT_FALSE(plain.empty());
    EXPECT_TRUE(masked == plain);
}

// A mask byte of 128 keeps 128/255 of every colour level and 10942/65535
// of every white level, after the colour conversion and before the
// halftoning.
TEST_F(MaskPrint, UniformMaskScalesEveryColourAndWhiteLevel) {
    constexpr std::int32_t kWidth = 48, kLines = 40;
    FixedColour(0);
    Samples plain, masked;
    for (Samples* samples : {&plain, &masked}) {
        StageTable table = ProductionStages();
        table.halftone = [samples](const HalftoneConfig&, std::int32_t&) {
            return std::unique_ptr<HalftoneEngine>(std::make_unique<SampleRecorder>(*samples));
        };
        const ScopedStages scope(std::move(table));
        if (samples == &masked) ThroughFile(UniformMask("half.ymtr", kWidth, kLines, 128));
        Print(kWidth, kLines, Gradient);
    }
    ASSERT_EQ(plain.planes.size(), 5u);  // black, yellow, cyan, magenta, white
    ASSERT_EQ(masked.planes.size(), plain.planes.size());
    bool inked = false;
    for (std::size_t p = 0; p < plain.planes.size(); ++p) {
        SCOPED_TRACE(p);
        const auto& before = plain.planes[p];
        const auto& after = masked.planes[p];
        ASSERT_EQ(after.size(), before.size());
        ASSERT_GE(before.size(), static_cast<std::size_t>(kWidth * kLines));
        const bool white = p == 4;
        for (std::size_t i = 0; i < before.size(); ++i) {
            const std::uint32_t expected = white ? before[i] * 10942u / 65535u : before[i] * 128u / 255u;
            ASSERT_EQ(after[i], expected) << "sample " << i << " of " << before[i];
            inked = inked || before[i] == 0xFF00;
        }
    }
    EXPECT_TRUE(inked);  // full levels were among them: 0xFF00 gives 32768 and 10899
}

// The preview takes the mask as each pixel's coverage: colour and white
// over the checkerboard, half covered.
TEST_F(MaskPrint, PreviewShowsTheMaskAsCoverage) {
    constexpr std::int32_t kSize = 750;
    Platen(kSize, kSize);
    ThroughFile(UniformMask("half.ymtr", kSize, kSize, 128));
    const auto records =
        Split(Print(kSize, kSize, [](std::int32_t, std::int32_t) { return std::array<std::uint8_t, 3>{200, 100, 50}; }));
    const testing::DecodedPng png = testing::DecodePng(PayloadOf(records, joblang::CodeOf(joblang::Command::kPreview)));
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.colourType, 2);  // RGB
    ASSERT_EQ(png.bitDepth, 8);
    // An unlisted platen: 8 cells an inch, so a grid of 10 x 10 cells. A
    // thumbnail pixel lies inside it when the cell it falls in has a right
    // and a lower neighbour.
    const double perCellX = png.width / 10.0, perCellY = png.height / 10.0;
    int inside = 0;
    for (std::uint32_t i = 0; i < png.height; ++i) {
        for (std::uint32_t j = 0; j < png.width; ++j) {
            if (static_cast<int>(i / perCellY) >= 9 || static_cast<int>(j / perCellX) >= 9) continue;
            ++inside;
            const std::uint8_t* px = &png.pixels[(i * png.width + j) * 3];
            const bool dark = (i / 3 + j / 3) % 2 == 1;
            const std::array<std::uint8_t, 3> expected =
                dark ? std::array<std::uint8_t, 3>{195, 144, 119} : std::array<std::uint8_t, 3>{219, 169, 144};
            ASSERT_EQ((std::array<std::uint8_t, 3>{px[0], px[1], px[2]}), expected) << "pixel " << j << ", " << i;
        }
    }
    EXPECT_GT(inside, 100 * 100);
}

// A mask of 0 removes every ink: no dot is counted, no raster command
// carries data, the preview is the bare background.
TEST_F(MaskPrint, AllZeroMaskPrintsNothing) {
    constexpr std::int32_t kWidth = 96, kLines = 48;
    FixedColour(0);
    Platen(600, 600);
    const auto plain = Split(Print(kWidth, kLines, Gradient));
    ThroughFile(UniformMask("zero.ymtr", kWidth, kLines, 0));
    const auto masked = Split(Print(kWidth, kLines, Gradient));

    const auto plainDots = DotCounts(plain);
    const auto maskedDots = DotCounts(masked);
    ASSERT_TRUE(plainDots && maskedDots);
    std::uint64_t plainTotal = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const DotEntry& e = (*maskedDots)[i];
        EXPECT_EQ(e.large + e.medium + e.small, 0u) << i;
        plainTotal += (*plainDots)[i].large;
    }
    EXPECT_GT(plainTotal, 0u);

    // A block with colour and white gets no blank line of its own, so the
    // masked page may have no raster command at all.
    EXPECT_FALSE(RasterRecords(plain).empty());
    for (const Record& r : RasterRecords(masked)) EXPECT_EQ(r.payload.size(), joblang::kRasterPrefixSize);

    const testing::DecodedPng png = testing::DecodePng(PayloadOf(masked, joblang::CodeOf(joblang::Command::kPreview)));
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.colourType, 2);
    ASSERT_EQ(png.bitDepth, 8);
    for (std::uint32_t i = 0; i < png.height; ++i) {
        for (std::uint32_t j = 0; j < png.width; ++j) {
            const std::uint8_t grey = (i / 3 + j / 3) % 2 == 1 ? 190 : 240;
            const std::uint8_t* px = &png.pixels[(i * png.width + j) * 3];
            ASSERT_EQ((std::array<std::uint8_t, 3>{px[0], px[1], px[2]}), (std::array<std::uint8_t, 3>{grey, grey, grey}))
                << "pixel " << j << ", " << i;
        }
    }
}

}  // namespace
}  // namespace rasterprep::e2e

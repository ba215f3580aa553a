// The production converter inside the production engine: a band separated
// on four slices equals its lines separated one by one, and a line failure
// fails the band and the page.
#include <algorithm>
#include <iterator>

#include <gtest/gtest.h>

#include "colourfile_fixtures/colourfile_fixtures.h"
#include "converter/separate_line.h"
#include "converter_rig.h"
#include "engine/ym_engine.h"
#include "imgproc/rasterprep.h"
#include "kit/capture_host.h"
#include "kit/record_presets.h"
#include "kit/stand_ins.h"
#include "lifecycle/process_record.h"
#include "lut/lookup_table_stage.h"
#include "stages/stage_table.h"
#include "whitetable/white_table.h"

namespace rasterprep {
namespace {

using testing::ConverterPtr;
using testing::ConverterRig;

// Pixels per line. It is used as band width, engine width and plane line bytes alike, so every row
// is 3*kWidth RGB bytes.
constexpr int kWidth = 24;

// SetInks maps these to inkSelect 0, 2 and 1, with four planes for Colour and five for both white
// modes.
enum class Inks { Colour, ColourWhite, WhiteOnly };

// Varied band rows: a gradient with the transparent colour, pure white and
// the white marker colour mixed in.
std::vector<std::uint8_t> Rows(int lines) {
    // Three bytes per pixel. The later overrides win, so a pixel matching several conditions gets
    // the last colour assigned.
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < lines; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::array<std::uint8_t, 3> p = {static_cast<std::uint8_t>(11 * x + 7 * y),
                                             static_cast<std::uint8_t>(255 - 9 * x),
                                             static_cast<std::uint8_t>(37 * y + 3 * x)};
            // {100, 150, 200} is the transparent colour, packed low byte first in
            // transparentColor.
            if ((x + y) % 7 == 0) p = {100, 150, 200};
            if ((x + 2 * y) % 11 == 0) p = {255, 255, 255};
            if ((x + y) % 13 == 0) p = {254, 254, 254};
            rows.insert(rows.end(), p.begin(), p.end());
        }
    }
    return rows;
}

std::vector<std::uint8_t> Grey(const std::uint8_t* rgb) {
    std::vector<std::uint8_t> grey;
    for (int x = 0; x < kWidth; ++x) {
        const auto* p = rgb + 3 * x;
        // Integer weights 3:6:1 out of 10. For example (100, 150, 200) gives (300 + 900 + 200) /
        // 10 = 140 in all three channels.
        const auto g = static_cast<std::uint8_t>((3 * p[0] + 6 * p[1] + p[2]) / 10);
        grey.insert(grey.end(), {g, g, g});
    }
    return grey;
}

class ConverterEngineTest : public ::testing::Test {
protected:
    ConverterEngineTest() {
        // Two lookup-table files are written. SetInks points lutPath at one of them, depending on
        // whether white is used.
        fixtures::WriteLutFile(fixtures::DriverDirectory() / "colour.ymr", 2,
                               fixtures::GridAffineLut(4));
        fixtures::WriteLutFile(fixtures::DriverDirectory() / "white.ymr", 3,
                               fixtures::GridAffineLut(5));
        rig_.InstallWhiteTable(testing::VaryingWhiteTable());
    }

    void SetInks(Inks inks) {
        // records_.print is the record the rig built. enginePrint_ is the copy handed to the
        // engine and to Reference, so both sides see the same settings.
        const bool white = inks != Inks::Colour;
        records_.print = rig_.Print(white);
        YMPrintParam& print = records_.print;
        kit::SetText(print.lutPath,
                     (fixtures::DriverDirectory() / (white ? "white.ymr" : "colour.ymr")).string());
        print.inkLimit = 200;
        print.inkLimitCurve = 2.0f;
        print.transparentColorOn = 1;
        print.transparentColor = 100 | 150 << 8 | 200 << 16;
        print.tolerance = 40;
        records_.job.inkSelect = inks == Inks::Colour ? 0 : inks == Inks::ColourWhite ? 2 : 1;
        // White-only sets ink set code 3 in the record, but enginePrint_ gets 1 instead.
        if (inks == Inks::WhiteOnly) print.white.inkSetCode = 3;
        planes_ = white ? 5 : 4;
        whiteOnly_ = inks == Inks::WhiteOnly;
        enginePrint_ = print;
        if (whiteOnly_) enginePrint_.white.inkSetCode = 1;  // as the page set-up passes it
    }

    std::int32_t SetUpEngine() {
        EngineSetUp s;
        s.print = &enginePrint_;
        s.job = &records_.job;
        s.planes = planes_;
        s.channels = 4;
        s.bandWidth = kWidth;
        s.engineWidth = kWidth;
        s.planeLineBytes = kWidth;
        s.whiteOnly = whiteOnly_;
        // A fresh engine for each set-up, so no state carries over from the previous ink mode.
        engine_ = std::make_unique<YMEngine>();
        return engine_->SetUp(s);
    }

    // The lines of `rows` separated one by one on this thread, as a slice
    // of the engine does them.
    std::vector<std::vector<std::uint16_t>> Reference(const std::vector<std::uint8_t>& rows,
                                                      const std::vector<std::uint8_t>& mask,
                                                      int lines) {
        int error = 1;
        // Reference opens its own converter and lookup-table stage from enginePrint_, separate
        // from the engine's.
        const ConverterPtr converter =
            rig_.Open(enginePrint_, 4, kWidth, whiteOnly_ ? 1 : 0, &error);
        EXPECT_EQ(error, 0);
        const auto table =
            ColorLutStage::Open(LookupTableConfig{&enginePrint_, &records_.job, planes_}, error);
        EXPECT_EQ(error, 0);
        // Returning empty makes the size assertion in the test fail instead of reading a missing
        // table.
        if (!converter || !table) return {};
        const auto* handle = table->Handle();
        auto set = testing::OneLine(kWidth, planes_, 4);
        std::vector<std::vector<std::uint16_t>> out;
        for (int i = 0; i < lines; ++i) {
            const std::uint8_t* row = rows.data() + 3 * kWidth * i;
            // The transparent step works on a copy, so the caller's rows stay as they are for the
            // band comparison.
            std::vector<std::uint8_t> line(row, row + 3 * kWidth);
            EXPECT_EQ(YMSetTransparentLine(converter.get(), 0, line.data()), 0);
            // In white-only mode the grey line is made from the caller's row, not from the line
            // the transparent step wrote.
            if (whiteOnly_) line = Grey(row);
            EXPECT_EQ(YMSeparateLine(handle, line.data(), mask.data() + kWidth * i, nullptr, kWidth,
                                     (*set)[0], 0, 0, converter.get(), 0),
                      0);
            for (int p = 0; p < planes_; ++p) {
                // Results are stored line by line, planes in order, so line i plane p is element
                // i*planes_ + p.
                out.emplace_back((*set)[0].lines16[p], (*set)[0].lines16[p] + kWidth);
            }
        }
        return out;
    }

    ConverterRig rig_;
    kit::Records records_ = kit::HostPreset();
    YMPrintParam enginePrint_{};
    int planes_ = 4;
    bool whiteOnly_ = false;
    std::unique_ptr<YMEngine> engine_;
};

TEST_F(ConverterEngineTest, BandsOnFourSlicesEqualTheirLinesOneByOne) {
    for (Inks inks : {Inks::Colour, Inks::ColourWhite, Inks::WhiteOnly}) {
        SetInks(inks);
        ASSERT_EQ(SetUpEngine(), 0) << static_cast<int>(inks);
        // Heights below four and ones not divisible by four test uneven slicing, and 64 tests a
        // larger band.
        for (int h : {1, 2, 3, 5, 64}) {
            SCOPED_TRACE(::testing::Message() << "inks " << static_cast<int>(inks) << " h " << h);
            const std::vector<std::uint8_t> rows = Rows(h);
            std::vector<std::uint8_t> mask(static_cast<std::size_t>(kWidth * h));
            for (std::size_t i = 0; i < mask.size(); ++i) {
                // Mask byte is 255 where i*37 is divisible by 3, otherwise the low byte of i*41.
                // For example i = 1 gives 41 and i = 3 gives 255.
                mask[i] = static_cast<std::uint8_t>(i * 37 % 3 == 0 ? 255 : i * 41);
            }
            const std::vector<std::uint8_t> before = rows;
            LineSet separated(LineSetShape{h, kWidth, planes_, 4, true});
            BandInput band;
            band.rgb = rows.data();
            band.mask = mask.data();
            ASSERT_EQ(engine_->SeparateBand(band, 0, h, separated, 0), 0);
            EXPECT_EQ(rows, before);  // the caller's rows are never written

            const auto expected = Reference(rows, mask, h);
            ASSERT_EQ(expected.size(), static_cast<std::size_t>(h * planes_));
            for (int i = 0; i < h; ++i) {
                for (int p = 0; p < planes_; ++p) {
                    const std::vector<std::uint16_t> got(separated[i].lines16[p],
                                                         separated[i].lines16[p] + kWidth);
                    EXPECT_EQ(got, expected[static_cast<std::size_t>(i * planes_ + p)])
                        << "line " << i << " plane " << p;
                }
            }
        }
        // Release must succeed before the next mode sets up a new engine.
        EXPECT_EQ(engine_->Release(), 0);
    }
}

TEST_F(ConverterEngineTest, ALineFailureFailsTheBandAndThePage) {
    // White in use without white blocks: the print mode gives no white
    // levels, so there is no white table and every line ends with -552.
    kit::StandIns standIns;
    // The stage-table entries named here are set to their production stages.
    standIns.Edit([](StageTable& t) {
        const StageTable production = ProductionStages();
        t.autoSetting = production.autoSetting;
        t.engine = production.engine;
        t.colourConverter = production.colourConverter;
        t.lookupTable = production.lookupTable;
        t.halftone = production.halftone;
        t.lineSet = production.lineSet;
    });
    kit::SetColourWhite(records_);
    // With no white blocks the record gets no white levels, which the check on whiteLevels below
    // confirms.
    records_.job.whiteBlocks = 0;
    YMPrintParam& print = records_.print;
    print.autoSetting = 0;
    print.halftoneType = 0;
    const YMPrintParam rig = rig_.Print(true);
    // Takes the calibration path the rig prepared for a white print.
    std::copy(std::begin(rig.calibrationPath), std::end(rig.calibrationPath),
              print.calibrationPath);
    kit::SetText(print.lutPath, (fixtures::DriverDirectory() / "white.ymr").string());

    kit::CaptureHost host;
    std::int32_t error = 1;
    const YMHandle handle = OpenYMImgProcessParam(&records_.job, &records_.print, kWidth,
                                                  host.user(), host.callback(), &error);
    ASSERT_EQ(error, 0);
    ASSERT_NE(handle, -1);
    // The handle is the address of the process record, read here only to inspect whiteLevels and
    // pageFailed.
    ProcessRecord& record = *reinterpret_cast<ProcessRecord*>(handle);
    EXPECT_EQ(record.print.white.whiteLevels, 0);

    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = kWidth;
    header.biHeight = 8;
    header.biPlanes = 1;
    header.biBitCount = 24;
    const std::vector<std::uint8_t> rows = Rows(8);
    EXPECT_EQ(YMImgProcess(handle, rows.data(), &header, 0, 0, 0), kErrWhiteTableNone);
    EXPECT_TRUE(record.pageFailed);
    // Host calls are counted before YMEndPage. Ending a failed page must succeed without adding
    // any host call.
    const std::size_t written = host.calls().size();
    EXPECT_EQ(YMEndPage(handle, 0), 0);
    EXPECT_EQ(host.calls().size(), written);
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
}

}  // namespace
}  // namespace rasterprep

// The white tables of the reference set, read back through the image
// library, and pages with white that run on the installed set.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgproc/rasterprep.h"
#include "kit/capture_host.h"
#include "kit/record_presets.h"
#include "kit/stand_ins.h"
#include "kit/test_machine.h"
#include "refdata/refdata.h"
#include "stages/stage_table.h"
#include "whitetable/white_table.h"
#include "whitetable/white_table_file.h"

namespace qzdata {
namespace {

using namespace rasterprep;

// Deleter for the unique_ptr returned by Open, so each table is released through FreeYMWhiteTable
// and not by delete.
struct Freer {
    void operator()(YMWhiteTable* table) const { FreeYMWhiteTable(table); }
};

class RefDataWhiteTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so machine_ exists before files_ is built, and the
    // constructor body can install files_ into machine_'s driver directory before any test runs.
    RefDataWhiteTest() : files_(BuildReferenceSet()) {
        EXPECT_EQ(InstallFiles(machine_.driverDir(), files_), "");
    }

    // error starts at 1, so an open that never writes it still fails the expectation. The
    // invalid-table sentinel comes back as null and is never handed to Freer, so callers must
    // assert non-null before dereferencing.
    std::unique_ptr<YMWhiteTable, Freer> Open(int level, int xMode, int eco) {
        int error = 1;
        YMWhiteTable* table = OpenYMWhiteTable(64, level, RESOLUTION{xMode, 0}, eco, &error);
        EXPECT_EQ(error, 0) << level << " " << xMode << " " << eco;
        if (table == InvalidWhiteTable()) return nullptr;
        return std::unique_ptr<YMWhiteTable, Freer>(table);
    }

    kit::TestMachine machine_;
    std::vector<RefFile> files_;
};

// Opens 13 levels × 2 xModes × 2 eco values, 52 tables in all. Each must have 9 columns and a
// strictly rising breakpoint row.
TEST_F(RefDataWhiteTest, EveryLevelOpensATableWithRisingBreakpoints) {
    for (int level = 1; level <= 13; ++level) {
        for (int xMode : {0, 3}) {
            for (int eco : {0, 1}) {
                const auto table = Open(level, xMode, eco);
                ASSERT_NE(table, nullptr);
                ASSERT_EQ(table->columns, 9);
                // Starting at j = 1 and comparing with j - 1 gives 8 comparisons across the 9
                // columns.
                for (int j = 1; j < 9; ++j) {
                    EXPECT_GT(table->rows[kWhiteRowBreakpoint][j],
                              table->rows[kWhiteRowBreakpoint][j - 1]);
                }
            }
        }
    }
}

TEST_F(RefDataWhiteTest, EveryLineFitsTheReader) {
    int tables = 0;
    for (const RefFile& f : files_) {
        // The name is matched anywhere, so an extension like ".ymw5" also counts as a table.
        if (f.name.find(".ymw") == std::string::npos) continue;
        ++tables;
        std::istringstream text(std::string(f.bytes.begin(), f.bytes.end()));
        std::string line;
        int lines = 0;
        // getline splits on LF only, so a CR LF line keeps its CR as the last character, and the
        // assertion requires it to be there.
        while (std::getline(text, line)) {
            ++lines;
            ASSERT_TRUE(!line.empty() && line.back() == '\r') << f.name << ": lines end in CR LF";
            EXPECT_LE(line.size(), kWhiteTableLineRoom) << f.name;  // CR LF reads as one LF
        }
        EXPECT_EQ(lines, 10) << f.name;
    }
    // Tables are counted across all reference files, and exactly 19 must match the name test.
    EXPECT_EQ(tables, 19);
}

TEST_F(RefDataWhiteTest, PlainLevel5Percentages) {
    const auto table = Open(1, 0, 1);  // "QZK8n.ymw5"
    ASSERT_NE(table, nullptr);
    struct Case {
        std::uint8_t r, g, b;
        int percent;
    };
    // Five sample colours, each with the percentage that table gives it.
    for (const Case& c : {Case{0, 0, 0, 40}, Case{128, 128, 128, 100}, Case{255, 255, 0, 109},
                          Case{0, 0, 255, 85}, Case{255, 0, 0, 99}}) {
        EXPECT_EQ(YMWhitePercent(*table, c.r, c.g, c.b), c.percent)
            << int{c.r} << "," << int{c.g} << "," << int{c.b};
    }
}

// Pages at 1200 x 1200 dpi with the AutoSetting step choosing every file
// from the installed set; the stages the engine makes are the production
// ones, the writer, encoders and preview stand-ins.
TEST_F(RefDataWhiteTest, WhitePagesOpenAndSeparateOnTheInstalledSet) {
    kit::StandIns standIns;
    standIns.Edit([](StageTable& t) {
        const StageTable production = ProductionStages();
        t.autoSetting = production.autoSetting;
        t.engine = production.engine;
        t.colourConverter = production.colourConverter;
        t.lookupTable = production.lookupTable;
        t.halftone = production.halftone;
        t.lineSet = production.lineSet;
    });
    constexpr std::int32_t kWidth = 64;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = kWidth;
    header.biHeight = 16;
    header.biPlanes = 1;
    header.biBitCount = 24;
    // 64 pixels × 16 lines × 3 bytes gives 3072 bytes, with no row padding at 24 bits for this
    // width.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(kWidth) * 16 * 3);
    // The i * 7 % 256 pattern gives every byte a different neighbour, e.g. i = 37 gives 259 % 256
    // = 3, so the engine sees varied colours rather than one flat fill.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i * 7 % 256);

    for (bool whiteOnly : {false, true}) {
        SCOPED_TRACE(whiteOnly ? "white only" : "colour and white");
        kit::Records records = kit::HostPreset();
        if (whiteOnly) {
            kit::SetWhiteOnly(records);
        } else {
            kit::SetColourWhite(records);
        }
        records.print.resolution = {3, 3};
        records.print.autoSetting = 1;
        kit::CaptureHost host;
        std::int32_t error = 1;
        // The same 16-line buffer is sent twice below, at tops 0 and 16, making a 32-line page.
        const YMHandle handle = OpenYMImgProcessParam(&records.job, &records.print, kWidth,
                                                      host.user(), host.callback(), &error);
        ASSERT_EQ(error, 0);
        ASSERT_NE(handle, -1);
        EXPECT_EQ(YMImgProcess(handle, rows.data(), &header, 0, 0, 0), 0);
        EXPECT_EQ(YMImgProcess(handle, rows.data(), &header, 16, 0, 0), 0);
        EXPECT_EQ(YMEndPage(handle, 0), 0);
        EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    }
}

}  // namespace
}  // namespace qzdata

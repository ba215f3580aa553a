// The production white choke inside the engine: pages of white and colour go
// in as bands, and the white that reaches the halftone stage, line by line
// through the window and the drain, equals the brute-force reference.
#include <optional>
#include <random>

#include "choke/choke_page.h"
#include "choke/cut_white_impl.h"
#include "engine/engine_fixture.h"

namespace rasterprep::testing {
namespace {

// Page line y enters as RGB pixels (y & 0xFF, y >> 8, x); the converter
// looks the pixel up in the page: colour into plane 0, white into the last
// plane, every other plane 0.
class PageConverter final : public ColourConverter {
public:
    explicit PageConverter(const ChokePage& page) : page_(page) {}

    std::int32_t RegisterTransparentRow(std::int32_t, const std::uint8_t*) override { return 0; }
    std::int32_t ConvertLine(const LookupTable&, const ColourLine& in, LineRecord& out) override {
        const auto y = static_cast<std::size_t>(in.rgb[0] | in.rgb[1] << 8);
        for (std::int32_t p = 0; p < out.planes; ++p) {
            for (std::int32_t x = 0; x < out.samples; ++x) {
                const auto ux = static_cast<std::size_t>(in.rgb[3 * x + 2]);
                std::uint16_t v = 0;
                if (p == 0) v = page_.colour[y][ux];
                if (p == out.planes - 1) v = page_.white[y][ux];
                out.lines16[p][x] = v;
            }
        }
        return 0;
    }
    std::int32_t ApplyCalibration(LineRecord&, std::int32_t) override { return 0; }
    std::int32_t Release() override { return 0; }

private:
    const ChokePage& page_;
};

// One record handed to the halftone stage for the white plane.
struct WhiteRecord {
    bool leadIn = false;
    bool blank = false;
    std::vector<std::uint16_t> white;  // empty when blank
};

// Keeps every record of the white plane's range, in call order. The white
// range runs on the calling thread only, so the list needs no lock.
class RecordingHalftone final : public HalftoneEngine {
public:
    explicit RecordingHalftone(std::vector<WhiteRecord>& records) : records_(records) {}

    std::int32_t Line(const LineRecord& in, LineRecord& out, std::int32_t first,
                      std::int32_t last) override {
        return Record(in, out, first, last);
    }
    std::int32_t LineSplit(const LineRecord& in, LineRecord& out, std::int32_t first,
                           std::int32_t last) override {
        return Record(in, out, first, last);
    }
    std::int32_t ConvertRawLine(ColourConverter&, const std::uint8_t*, std::uint16_t* const*,
                                std::int32_t, std::int32_t, std::int32_t) override {
        return 0;
    }
    std::int32_t Reset() override { return 0; }
    std::int32_t Release() override { return 0; }

private:
    std::int32_t Record(const LineRecord& in, LineRecord& out, std::int32_t first, std::int32_t last) {
        out.blank = in.blank;
        out.leadIn = in.leadIn;
        const std::int32_t whitePlane = in.planes - 1;
        if (whitePlane < first || whitePlane > last) return 0;
        WhiteRecord r{in.leadIn != 0, in.blank != 0, {}};
        if (!r.blank) r.white.assign(in.lines16[whitePlane], in.lines16[whitePlane] + in.samples);
        records_.push_back(std::move(r));
        return 0;
    }

    std::vector<WhiteRecord>& records_;
};

struct EngineChokeCase {
    const char* name;
    std::int32_t rx1, ry1, rx2, ry2;
    std::int32_t lines;
    bool rectangles;  // else noise
    bool margin;
};

class ChokeThroughEngineTest : public EngineTest,
                               public ::testing::WithParamInterface<EngineChokeCase> {
protected:
    // Puts the page converter, the recording halftone stage and the
    // production choke in force over the recording stages.
    void UseStages(const ChokePage& page) {
        StageTable table;
        stages.Into(table);
        table.colourConverter = [&page](const ColourConverterConfig&, std::int32_t&) {
            return std::unique_ptr<ColourConverter>(std::make_unique<PageConverter>(page));
        };
        table.halftone = [this](const HalftoneConfig&, std::int32_t&) {
            return std::unique_ptr<HalftoneEngine>(std::make_unique<RecordingHalftone>(recorded));
        };
        table.choke = &CutWhiteImpl::Open;
        scope.emplace(std::move(table));
    }

    // Lines top .. top + h - 1 of the page through the four band stages;
    // a blank band when `blank`.
    std::int32_t PageBand(std::int32_t top, std::int32_t h, bool blank) {
        rows.assign(static_cast<std::size_t>(h * kWidth * 3), 0);
        for (std::int32_t l = 0; l < h; ++l) {
            for (std::int32_t x = 0; x < kWidth; ++x) {
                std::uint8_t* px = rows.data() + 3 * (l * kWidth + x);
                px[0] = static_cast<std::uint8_t>((top + l) & 0xFF);
                px[1] = static_cast<std::uint8_t>((top + l) >> 8);
                px[2] = static_cast<std::uint8_t>(x);
            }
        }
        return RunBand(top, h, blank);
    }

    std::vector<WhiteRecord> recorded;
    std::optional<ScopedStages> scope;
};

TEST_P(ChokeThroughEngineTest, WhiteReachingTheHalftoneStageEqualsTheReference) {
    const EngineChokeCase& c = GetParam();
    const std::int32_t r = std::max(c.ry1, c.ry2);
    for (const std::int32_t band : {1, 5, 64}) {
        SCOPED_TRACE(band);
        std::mt19937 rng(static_cast<std::uint32_t>(1000 + band + c.rx1 * 7 + c.ry2));
        ChokePage page = c.rectangles ? RectanglePage(kWidth, c.lines, rng) : NoisePage(kWidth, c.lines, rng);
        // Blank lines come from blank bands: every third band.
        for (std::int32_t y = 0; y < c.lines; ++y) page.blank[static_cast<std::size_t>(y)] = (y / band) % 3 == 1;

        kit::SetColourWhite(records);
        records.print.resolution = {0, 0};  // one raster line per line
        records.print.white.chokeX = c.rx1;
        records.print.white.chokeY = c.ry1;
        records.print.white.antiblurX = c.rx2;
        records.print.white.antiblurY = c.ry2;
        records.print.white.chokeWhite = 30000;
        records.print.white.whiteMargin = c.margin ? 1 : 0;
        recorded.clear();
        UseStages(page);
        ASSERT_EQ(Build(std::min(band, c.lines)), 0);
        for (std::int32_t top = 0; top < c.lines; top += band) {
            const std::int32_t h = std::min(band, c.lines - top);
            ASSERT_EQ(PageBand(top, h, page.blank[static_cast<std::size_t>(top)]), 0) << top;
        }
        ASSERT_EQ(Drain(), 0);
        scope.reset();

        const auto expected = ReferenceChoke(page, records.print.white);
        // The page is one the choke changes, so an engine that passed the
        // white through unchoked would fail.
        ASSERT_NE(expected, page.white);
        // The first min(r, lines) records are lead-in; the drain gives the
        // rest, so every page line arrives once, in order.
        const std::size_t leadIn = static_cast<std::size_t>(std::min(r, c.lines));
        ASSERT_EQ(recorded.size(), leadIn + static_cast<std::size_t>(c.lines));
        for (std::size_t i = 0; i < recorded.size(); ++i) {
            EXPECT_EQ(recorded[i].leadIn, i < leadIn) << "record " << i;
        }
        for (std::int32_t y = 0; y < c.lines; ++y) {
            const auto uy = static_cast<std::size_t>(y);
            const WhiteRecord& got = recorded[leadIn + uy];
            EXPECT_EQ(got.blank, page.blank[uy]) << "line " << y;
            if (!got.blank) {
                EXPECT_EQ(got.white, expected[uy]) << "line " << y;
            }
        }
    }
}

const EngineChokeCase kEngineChokeCases[] = {
    {"Choke1", 1, 1, 0, 0, 40, false, false},
    {"Choke2Rectangles", 2, 2, 0, 0, 70, true, false},
    {"ChokeAndAntiblur", 2, 1, 3, 2, 70, false, true},
    {"Antiblur100", 2, 2, 100, 100, 130, false, false},
};

INSTANTIATE_TEST_SUITE_P(Radii, ChokeThroughEngineTest, ::testing::ValuesIn(kEngineChokeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rasterprep::testing

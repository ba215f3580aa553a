// The choke window across bands and into the drain.
#include "engine/engine_fixture.h"

namespace rasterprep::testing {
namespace {

std::int32_t PageLineOfLog(const std::string& line) {
    const auto at = line.find("L=");
    return at == std::string::npos ? -1 : std::stoi(line.substr(at + 2));
}

// Every cut is of the line pushed r pushes before the latest push.
void ExpectCutsLag(const CallLog& log, std::int32_t r) {
    std::vector<std::int32_t> pushed;
    std::int32_t cuts = 0;
    for (const std::string& line : log.Lines()) {
        if (line.starts_with("push")) {
            pushed.push_back(PageLineOfLog(line));
            continue;
        }
        if (!line.starts_with("cut")) continue;
        ++cuts;
        ASSERT_GT(pushed.size(), static_cast<std::size_t>(r)) << line;
        EXPECT_EQ(PageLineOfLog(line), pushed[pushed.size() - 1 - static_cast<std::size_t>(r)])
            << "cut " << cuts;
    }
    EXPECT_GT(cuts, 0);
}

// The page line of every choked record of the band: -2 for lead-in, -1 for blank.
std::vector<std::int32_t> Choked(const LineSet& set, std::int32_t h) {
    std::vector<std::int32_t> lines;
    for (std::int32_t i = 0; i < h; ++i) {
        lines.push_back(set[i].leadIn != 0 ? -2 : PageLineOf16(set[i]));
        // A lead-in record is also blank, for stages that read only that flag.
        if (set[i].leadIn != 0) {
            EXPECT_EQ(set[i].blank, 1);
        }
    }
    return lines;
}

constexpr std::int32_t kLeadIn = -2;

TEST_F(EngineTest, WindowOfRadiusTwoDelaysThePageByTwoLines) {
    kit::SetColourWhite(records);
    SetRadius(2);
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(stages.chokesMade, 1);

    ASSERT_EQ(Band(0, 3), 0);
    EXPECT_EQ(Choked(*choked, 3), (std::vector<std::int32_t>{kLeadIn, kLeadIn, 0}));
    ASSERT_EQ(Band(3, 3), 0);
    EXPECT_EQ(Choked(*choked, 3), (std::vector<std::int32_t>{1, 2, 3}));
    ASSERT_EQ(Band(6, 4), 0);
    EXPECT_EQ(Choked(*choked, 4), (std::vector<std::int32_t>{4, 5, 6, 7}));
    EXPECT_EQ(trace.Lines(0), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));

    trace.calls.clear();
    ASSERT_EQ(Drain(), 0);
    EXPECT_EQ(trace.Lines(0), (std::vector<std::int32_t>{8, 9}));
    EXPECT_EQ(engine->drainCount(), 0);
    ExpectCutsLag(stages.log, 2);
    EXPECT_EQ(stages.log.Lines("push"),
              (std::vector<std::string>{"push L=0", "push L=1", "push L=2", "push L=3", "push L=4",
                                        "push L=5", "push L=6", "push L=7", "push L=8", "push L=9",
                                        "push blank", "push blank"}));

    // The window is empty: a second drain writes nothing.
    trace.calls.clear();
    ASSERT_EQ(Drain(), 0);
    EXPECT_TRUE(trace.calls.empty());
}

TEST_F(EngineTest, WindowOfOneLineCutsEveryLineAsItIsPushed) {
    kit::SetColourWhite(records);
    records.print.white.chokeX = 3;  // a choke, but no vertical radius
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(stages.chokesMade, 1);
    ASSERT_EQ(Band(0, 4), 0);
    EXPECT_EQ(Choked(*choked, 4), (std::vector<std::int32_t>{0, 1, 2, 3}));
    ExpectCutsLag(stages.log, 0);

    stages.log.Clear();
    trace.calls.clear();
    ASSERT_EQ(Drain(), 0);
    EXPECT_TRUE(trace.calls.empty());
    EXPECT_TRUE(stages.log.Lines().empty());
}

TEST_F(EngineTest, PageShorterThanTheRadiusComesOutInTheDrain) {
    kit::SetColourWhite(records);
    SetRadius(2, 100);
    ASSERT_EQ(Build(16), 0);
    for (std::int32_t top = 0; top < 64; top += 16) {
        ASSERT_EQ(Band(top, 16), 0);
        for (std::int32_t i = 0; i < 16; ++i) EXPECT_EQ((*choked)[i].leadIn, 1);
    }
    EXPECT_TRUE(trace.calls.empty());

    ASSERT_EQ(Drain(), 0);
    std::vector<std::int32_t> all(64);
    for (std::int32_t i = 0; i < 64; ++i) all[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(trace.Lines(0), all);
    // Slots 64-99 were cut but wrote nothing, not even a blank line.
    EXPECT_EQ(trace.calls.size(), 64u);
    EXPECT_EQ(stages.log.Lines("cut").size(), 100u);
}

// Lines handed on within their band and lines held over into later bands
// alike: for several radii and band heights (shorter than the radius, equal
// to it, longer), the choked records give the page delayed by r lines, each
// cut of the line r pushes back, and the drain gives the rest.
TEST_F(EngineTest, EveryBandHeightHandsOnThePageDelayedByTheRadius) {
    constexpr std::int32_t kPage = 13;
    for (const std::int32_t r : {1, 2, 3}) {
        for (const std::int32_t h : {1, 2, 3, 4, 7}) {
            SCOPED_TRACE(::testing::Message() << "r " << r << ", bands of " << h);
            kit::SetColourWhite(records);
            SetRadius(r);
            stages.log.Clear();
            trace.calls.clear();
            ASSERT_EQ(Build(h), 0);
            std::vector<std::int32_t> handedOn;
            for (std::int32_t top = 0; top < kPage; top += h) {
                const std::int32_t lines = std::min(h, kPage - top);
                ASSERT_EQ(Band(top, lines), 0);
                for (const std::int32_t line : Choked(*choked, lines)) handedOn.push_back(line);
            }
            std::vector<std::int32_t> expected(static_cast<std::size_t>(r), kLeadIn);
            for (std::int32_t line = 0; line + r < kPage; ++line) expected.push_back(line);
            EXPECT_EQ(handedOn, expected);
            ASSERT_EQ(Drain(), 0);
            std::vector<std::int32_t> all(kPage);
            for (std::int32_t i = 0; i < kPage; ++i) all[static_cast<std::size_t>(i)] = i;
            EXPECT_EQ(trace.Lines(0), all);
            ExpectCutsLag(stages.log, r);
        }
    }
}

TEST_F(EngineTest, BlankBandStillAdvancesTheWindow) {
    kit::SetColourWhite(records);
    SetRadius(2);
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(Band(0, 3), 0);
    ASSERT_EQ(Band(3, 3, true), 0);
    EXPECT_EQ(Choked(*choked, 3), (std::vector<std::int32_t>{1, 2, -1}));
    ASSERT_EQ(Band(6, 3), 0);
    EXPECT_EQ(Choked(*choked, 3), (std::vector<std::int32_t>{-1, -1, 6}));
    ASSERT_EQ(Drain(), 0);
    EXPECT_EQ(trace.Lines(0), (std::vector<std::int32_t>{0, 1, 2, 6, 7, 8}));
    // The blank lines reached the encoder as blank lines.
    EXPECT_EQ(encoders[0]->lineNumber, 9);
    ExpectCutsLag(stages.log, 2);
}

TEST_F(EngineTest, FirstChokeFailureFailsTheBandAndTheWindowKeepsStep) {
    kit::SetColourWhite(records);
    SetRadius(1);
    ASSERT_EQ(Build(), 0);
    stages.fail.cutAt = 0;
    stages.fail.cutCode = -77;
    EXPECT_EQ(engine->SeparateBand(BandInput{(rows = BandRows(0, 4, kWidth)).data()}, 0, 4,
                                   *separated, 0),
              0);
    EXPECT_EQ(engine->CutWhiteBand(*separated, *choked, 4), -77);
    EXPECT_EQ(stages.log.Lines("cut").size(), 3u);
    EXPECT_EQ(Choked(*choked, 4), (std::vector<std::int32_t>{kLeadIn, 0, 1, 2}));

    // A line copy that fails later (the band's lines are narrower than the
    // window's) does not hide the earlier cut failure; alone it fails the
    // band with its own code.
    LineSet narrow({4, kWidth - 1, (*separated)[0].planes, (*separated)[0].channels, true});
    narrow[0].blank = 1;
    stages.fail.cutAt = 3;
    EXPECT_EQ(engine->CutWhiteBand(narrow, *choked, 4), -77);
    EXPECT_EQ(engine->CutWhiteBand(narrow, *choked, 4), -228);
}

}  // namespace
}  // namespace rasterprep::testing

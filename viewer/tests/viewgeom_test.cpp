// The main window's arithmetic: preview rectangle, rows, view mapping, zoom,
// scrolling, dragging, rulers and the small choice rules.
#include <gtest/gtest.h>

#include <map>

#include "platform_testing/comma_locale.h"
#include "viewgeom.h"

namespace {

using namespace jobview::geom;

const Rect kAnchor{299, 20, 300, 21};   // static 4002: right 300, top 20
const Rect kClient{0, 0, 1000, 700};
const Rect kPreview{451, 20, 860, 555};  // 16 x 21 inches at s = 1

TEST(PreviewRectTest, FitsThePlatenCentredAcrossAndAtTheTop) {
    struct Case {
        double w, h;
        float s;
        Rect want;
    };
    // Each case gives width and height in inches and a scale. At s = 1.5 the 16 x 21 rectangle
    // shrinks to 347 x 453 and still starts at the anchor's top, 20.
    const Case cases[] = {
        {16, 21, 1.0f, {451, 20, 860, 555}},
        {16, 21, 1.5f, {484, 20, 831, 473}},
        // 14 x 16: the 16 x 18 minimum only divides; the excess uses 14 x 16.
        {14, 16, 1.0f, {446, 20, 865, 497}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PreviewRect(true, kAnchor, kClient, c.w, c.h, c.s), c.want) << c.w << "x" << c.h << " s=" << c.s;
    }
    // With the first argument false, the result is the 1 x 1 rectangle at the origin.
    EXPECT_EQ(PreviewRect(false, kAnchor, kClient, 16, 21, 1.0f), (Rect{0, 0, 1, 1}));
}

// Indexes the rows by control id.
std::map<int, RowPlacement> ById(const std::vector<RowPlacement>& rows) {
    std::map<int, RowPlacement> out;
    for (const RowPlacement& r : rows) out.emplace(r.id, r);
    return out;
}

TEST(LayoutRowsTest, ColourOnlyRowsStepFromTheFirstLabel) {
    const int t = 11;
    auto rows = ById(LayoutRows(t, 1, 1.0f));
    // Offsets are measured from t; in mode 1, control 4045 and control 2 share the same top.
    const std::pair<int, int> tops[] = {{4005, 30}, {4025, 228}, {4033, 288}, {4045, 502}, {2, 502}};
    for (auto [id, offset] : tops) {
        ASSERT_TRUE(rows[id].shown) << id;
        EXPECT_EQ(rows[id].top, t + offset) << id;
    }
    for (int id : {4079, 4080, 4017, 4029, 4039, 4063, 4064, 4065, 4066}) EXPECT_FALSE(rows[id].shown) << id;
}

TEST(LayoutRowsTest, WhiteRowsReplaceTheColourVolumeRows) {
    const int t = 11;
    for (int mode : {2, 3}) {
        auto rows = ById(LayoutRows(t, mode, 1.0f));
        // In modes 2 and 3 the rows start 10 higher (20 instead of 30), and 4079 takes the place
        // of the 4025 group.
        const std::pair<int, int> tops[] = {{4005, 20}, {4079, 154}, {4029, 294}, {4033, 314}, {4045, 495}};
        for (auto [id, offset] : tops) EXPECT_EQ(rows[id].top, t + offset) << id;
        for (int id : {4025, 4026, 4027, 4028}) EXPECT_FALSE(rows[id].shown) << id;
        for (int id : {4063, 4064, 4065, 4066, 4061, 4062}) {
            EXPECT_TRUE(rows[id].shown) << id;
            EXPECT_FALSE(rows[id].top.has_value()) << id << " is never moved";
        }
    }
}

TEST(LayoutRowsTest, EachStepIsScaledAndTruncatedAlone) {
    // Mode 1 totals 502 at s = 1, but 1.5 x 502 = 753 while the scaled, truncated steps sum to
    // 751; mode 2 gives 740 against 742.5.
    EXPECT_EQ(ById(LayoutRows(0, 1, 1.5f))[4045].top, 751);
    EXPECT_EQ(ById(LayoutRows(0, 2, 1.5f))[4045].top, 740);
}

TEST(LayoutRowsTest, SomeRowsAreNeverShown) {
    for (int mode : {0, 1, 2, 3}) {
        auto rows = ById(LayoutRows(0, mode, 1.0f));
        for (int id : {4007, 4008, 4031, 4032, 4068}) EXPECT_FALSE(rows[id].shown) << id << " mode " << mode;
    }
}

TEST(LayoutRowsTest, LayerChoiceShowsForSeveralLayersOrWhite) {
    // Kind 0x11 shows the choice with one layer, 0x10 needs a second layer, and a false first
    // argument hides it either way.
    EXPECT_FALSE(ShowLayerChoice(true, 1, 0x10));
    EXPECT_TRUE(ShowLayerChoice(true, 1, 0x11));
    EXPECT_TRUE(ShowLayerChoice(true, 2, 0x10));
    EXPECT_FALSE(ShowLayerChoice(false, 2, 0x11));
}

TEST(ViewControlsTest, PlacedAroundThePreview) {
    // The scroll bars are 17 thick: the horizontal one right under the preview, the vertical one
    // right of it. The trackbar sits 3 pixels below the bar, with 37-wide labels on both sides.
    auto c = PlaceViewControls(kPreview, 1.0f, 17, 17);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->horizontalBar, (Rect{451, 555, 860, 572}));
    EXPECT_EQ(c->verticalBar, (Rect{860, 20, 877, 555}));
    EXPECT_EQ(c->trackbar, (Rect{451, 575, 860, 605}));
    EXPECT_EQ(c->zoomMinLabel, (Rect{413, 585, 450, 605}));
    EXPECT_EQ(c->zoomMaxLabel, (Rect{861, 585, 898, 605}));
    // A preview too small for the controls yields no placement.
    EXPECT_FALSE(PlaceViewControls(Rect{0, 0, 1, 1}, 1.0f, 17, 17));
    EXPECT_FALSE(PlaceViewControls(Rect{0, 0, 100, 10}, 1.0f, 17, 17));
}

TEST(ViewControlsTest, LayerGroupStaysInsideTheClient) {
    // Left of the axis label + 4, within [350, client right - 350].
    EXPECT_EQ(LayerControlsOrigin(1.0f, 1000, 394, 400, 555), (Point{398, 615}));
    EXPECT_EQ(LayerControlsOrigin(1.0f, 1000, 100, 700, 555), (Point{350, 704}));
    // On a 600-wide client the range [350, 250] is empty and the result is 350, so the lower bound
    // wins.
    EXPECT_EQ(LayerControlsOrigin(1.0f, 600, 394, 400, 555), (Point{350, 615}));
}

// The platen is 4800 x 3150 view units at zoom 100, scrolled to the origin.
const View kView{4800, 3150, 100, 0, 0};

TEST(ViewMappingTest, ZoomKeepsTheMiddleOfTheView) {
    // Trackbar 10 gives zoom 600 (zoom = 100 + 50 x position fits all three cases). The page
    // becomes 4800 x 100 / 600 = 800 by 525, and the middle stays: 2400 - 800 / 2 = 2000 and 1575
    // - 525 / 2 truncated = 1313.
    View v = Zoomed(kView, 10);
    EXPECT_EQ(v.zoom, 600);
    EXPECT_EQ(PageWidth(v), 800);
    EXPECT_EQ(PageHeight(v), 525);
    EXPECT_EQ((Point{v.hpos, v.vpos}), (Point{2000, 1313}));

    View z200{4800, 3150, 200, 100, 50};
    v = Zoomed(z200, 4);
    EXPECT_EQ(v.zoom, 300);
    // At zoom 200 from (100, 50) the middle is (1300, 837); at 300 the page is 1600 x 1050, so the
    // new position is (500, 312).
    EXPECT_EQ((Point{v.hpos, v.vpos}), (Point{500, 312}));

    View z600{4800, 3150, 600, 2000, 1313};
    v = Zoomed(z600, 0);
    EXPECT_EQ(v.zoom, 100);
    // Back at zoom 100 the page is the whole platen and the position returns to the origin.
    EXPECT_EQ((Point{v.hpos, v.vpos}), (Point{0, 0}));
}

TEST(ViewMappingTest, PlatenCentreAndAxisTexts) {
    View v{4800, 3150, 600, 2000, 1313};
    // Centre x = 451 + (2400 - 2000) x 409 x 600 / 100 / 4800 = 451 + 204 (204.5 truncated) = 655;
    // y = 20 + 262 x 535 x 6 / 3150 = 20 + 266 = 286.
    EXPECT_EQ(PlatenCentre(kPreview, v), (Point{655, 286}));
    const AxisTexts t = AxisLabelTexts(v, 16, 21);
    EXPECT_EQ(t.left, "-1.3");
    EXPECT_EQ(t.right, "1.3");
    EXPECT_EQ(t.top, "-1.7");
    EXPECT_EQ(t.bottom, "1.8");
    EXPECT_EQ(PlatenCentre(kPreview, kView), (Point{655, 287}));
    // The source rectangle is the view position plus the 800 x 525 page.
    EXPECT_EQ(SourceRect(v), (Rect{2000, 1313, 2800, 1838}));
}

TEST(ViewMappingTest, AxisTextsKeepThePointInADecimalCommaLocale) {
    qz::testing::ScopedCommaLocale comma;
    // The locale is made for this test only, and the test is skipped where the system cannot make
    // it.
    if (!comma.available()) GTEST_SKIP() << "no decimal-comma locale can be made here";
    const AxisTexts t = AxisLabelTexts(View{4800, 3150, 600, 2000, 1313}, 16, 21);
    EXPECT_EQ(t.left, "-1.3");
    EXPECT_EQ(t.right, "1.3");
    EXPECT_EQ(t.top, "-1.7");
    EXPECT_EQ(t.bottom, "1.8");
}

TEST(ViewMappingTest, LargeScreensDoNotWrap) {
    // 1800 x 2000 x 600 passes 32 bits; in 64 bits the centre is exact.
    const Rect wide{0, 0, 2000, 1800};
    View v{4800, 3150, 600, 0, 0};
    const Point c = PlatenCentre(wide, v);
    EXPECT_EQ(c.x, static_cast<int>(std::int64_t{2400} * 2000 * 600 / 100 / 4800));
    EXPECT_EQ(c.y, static_cast<int>(std::int64_t{600} * 1800 * 1575 / 100 / 3150));
    EXPECT_EQ(c.x, 6000);
    EXPECT_EQ(c.y, 5400);
    // The drag's products grow the same way.
    View start{480000, 3150, 200, 0, 0};
    View d = Dragged(start, Rect{0, 0, 40000, 1000}, {40000, 0}, {0, 0});
    EXPECT_EQ(d.hpos, static_cast<int>(std::int64_t{40000} * 480000 * 100 / 200 / 40000));
}

TEST(RulerTest, TicksEveryInchLongAtTheCentreAndEnds) {
    const Point c = PlatenCentre(kPreview, kView);
    auto h = RulerTicks(c.x, kPreview.left, kPreview.right, kPreview.width(), 16, 100);
    // 16 inches give 17 ticks. The two ends and the centre tick, h[8] at x 655, are the long ones
    // (10); the rest are 5.
    ASSERT_EQ(h.size(), 17u);
    int longOnes = 0;
    for (const Tick& t : h) longOnes += t.length == 10;
    EXPECT_EQ(longOnes, 3);
    EXPECT_EQ(h[8].at, 655);
    EXPECT_EQ(h[0].length, 10);
    EXPECT_EQ(h[1].length, 5);
    auto v = RulerTicks(c.y, kPreview.top, kPreview.bottom, kPreview.height(), 21, 100);
    ASSERT_EQ(v.size(), 21u);
    EXPECT_EQ(v.front().length, 10);
    EXPECT_EQ(v[10].at, 287);
    // A single inch still gets one long tick.
    auto one = RulerTicks(c.x, kPreview.left, kPreview.right, kPreview.width(), 1, 100);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].length, 10);
    // At zoom 600 only the inches inside the rectangle remain.
    View z{4800, 3150, 600, 2000, 1313};
    const Point cz = PlatenCentre(kPreview, z);
    for (const Tick& t : RulerTicks(cz.x, kPreview.left, kPreview.right, kPreview.width(), 16, 600)) {
        EXPECT_GE(t.at, kPreview.left);
        EXPECT_LT(t.at, kPreview.right);
    }
}

TEST(AxisLabelTest, CentreLabelsOutsideThePreviewLeaveTheClient) {
    const Size size{40, 16};
    // Both labels are 40 x 16. The x label is centred on 655 and sits 12 above the preview plus
    // its height; the y label sits 12 plus its width left of the preview, centred on 287.
    auto p = PlaceAxisLabels(kPreview, {655, 287}, 1.0f, size, size);
    EXPECT_EQ(p.centreX, (Point{635, 20 - 12 - 16}));
    EXPECT_EQ(p.left, (Point{431, -8}));
    EXPECT_EQ(p.centreY, (Point{451 - 12 - 40, 279}));
    // With the centre far outside the preview, both centre labels move to minus their size, wholly
    // outside the client.
    p = PlaceAxisLabels(kPreview, {2000, 9000}, 1.0f, size, size);
    EXPECT_EQ(p.centreX, (Point{-40, -16}));
    EXPECT_EQ(p.centreY, (Point{-40, -16}));
}

TEST(ScrollTest, ActionsMoveWithinTheRange) {
    // Bar 4050 of Wp 4800 at zoom 200: range 0..4799, page 2400.
    struct Case {
        int code, pos, track, want;
    };
    // Line steps are 150 and pages 2400, and the highest position is 4799 - 2400 + 1 = 2400.
    // Paging or dropping the thumb past it stops there, while end-scroll keeps the position.
    const Case cases[] = {
        {kLineDown, 0, 0, 150},      {kPageDown, 0, 0, 2400},   {kPageDown, 2400, 0, 2400},
        {kLineUp, 0, 0, 0},          {kThumbTrack, 0, 1000, 1000}, {kThumbPosition, 0, 3000, 2400},
        {kEndScroll, 700, 0, 700},   {kPageUp, 700, 0, 0},      {kLineUp, 700, 0, 550},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Scrolled(c.code, c.pos, 0, 4799, 2400, c.track), c.want) << "code " << c.code << " at " << c.pos;
    }
}

TEST(DragTest, MovesByTheImagePixelsUnderTheMouse) {
    View start{4800, 3150, 200, 0, 0};
    // The mouse moved 100 pixels left at zoom 200: 100 x 4800 x 100 / 200 / 409 = 586.8, truncated
    // to 586.
    View d = Dragged(start, kPreview, {600, 300}, {500, 300});
    EXPECT_EQ(d.hpos, 586);
    EXPECT_EQ(d.vpos, 0);
    // Never past the ends.
    d = Dragged(start, kPreview, {500, 300}, {600, 300});
    EXPECT_EQ(d.hpos, 0);
}

TEST(DetailGeometryTest, PlacesAndWidth) {
    auto d = PlaceDetailControls(350, 700, 1.0f);
    // There is a 12-pixel margin: the 24-high close button ends 12 above the 700 bottom, and the
    // list ends 12 above the button and 12 inside the 350 width.
    EXPECT_EQ(d.close, (Rect{12, 664, 107, 688}));
    EXPECT_EQ(d.list, (Rect{12, 12, 338, 652}));
    EXPECT_EQ(DetailWidth(100, 1.0f), 350);
    // The width scales with s: 350 x 1.5 = 525.
    EXPECT_EQ(DetailWidth(100, 1.5f), 525);
}

TEST(LayerTest, EntriesAndChoices) {
    const int two[] = {0x02, 0x01};
    // Each entry is the number, two spaces and a name from the kind. The total entry is added with
    // two layers and left out with one.
    EXPECT_EQ(LayerEntries(two, u"Total"), (std::vector<std::u16string>{u"1  W", u"2  CMYK", u"Total"}));
    const int one[] = {0x13};
    EXPECT_EQ(LayerEntries(one, u"Total"), (std::vector<std::u16string>{u"1  W+CMYKFF"}));

    struct Case {
        int kind, white, extra, second;
        bool whiteEnabled;
    };
    const Case cases[] = {
        {0x02, 1, 0, 0, false}, {0x03, 0, 0, 0, true}, {0x23, 0, 1, 0, true}, {0x10, 0, 0, 1, false},
        {0x01, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        const LayerOptions o = LayerChoice(c.kind);
        EXPECT_EQ(o.whiteData, c.white) << c.kind;
        EXPECT_EQ(o.extraInk, c.extra) << c.kind;
        EXPECT_EQ(o.secondPair, c.second) << c.kind;
        EXPECT_EQ(o.whiteDataEnabled, c.whiteEnabled) << c.kind;
    }
    EXPECT_TRUE(LayerChoice(0x23).extraInkEnabled);
    EXPECT_FALSE(LayerChoice(0x10).extraInkEnabled);
}

TEST(FileNameTest, PrintFileExtensionsAndSendTypes) {
    // The extension is checked case-insensitively and only at the end of the last path component.
    EXPECT_TRUE(IsPrintFileName(u"/a/SHIRT.YMK8F"));
    EXPECT_TRUE(IsPrintFileName(u"x.ymk5"));
    EXPECT_FALSE(IsPrintFileName(u"shirt.png"));
    EXPECT_FALSE(IsPrintFileName(u"dir.ymk8f/shirt"));
    EXPECT_FALSE(IsPrintFileName(u"x.ymk8f.png"));
    // Each print file extension maps to its own type number; no extension gives 0.
    EXPECT_EQ(SendFileType(u"a.YMK8F"), 6);
    EXPECT_EQ(SendFileType(u"a.ymk8"), 4);
    EXPECT_EQ(SendFileType(u"a.ymkjv"), 3);
    EXPECT_EQ(SendFileType(u"a.ymk5"), 2);
    EXPECT_EQ(SendFileType(u"a"), 0);
}

}  // namespace

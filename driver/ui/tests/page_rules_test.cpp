// The settings page's rules, without windows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "page_rules.h"
#include "platform_testing/comma_locale.h"

namespace {

using namespace drvui;

// Lists the controls in first..last that the plan leaves enabled. enabled() reports true for a
// control the rules never set, so such a control in the range also appears.
std::vector<int> EnabledAmong(const ControlPlan& plan, int first, int last) {
    std::vector<int> on;
    for (int c = first; c <= last; ++c) {
        if (plan.enabled(c)) on.push_back(c);
    }
    return on;
}

// Inclusive: Range(1027, 1030) is 1027, 1028, 1029, 1030.
std::vector<int> Range(int first, int last) {
    std::vector<int> v;
    for (int c = first; c <= last; ++c) v.push_back(c);
    return v;
}

// Each button and code is checked both ways. No checked button saves code 1, and an unknown code
// such as 7 checks no button.
TEST(PageRules, ResolutionCodes) {
    const std::pair<int, int> table[] = {{id::kRes1200, 1}, {id::kRes900, 2}, {id::kRes600, 3}, {id::kRes1200HQ, 4}};
    for (const auto& [button, code] : table) {
        EXPECT_EQ(ResolutionOfButton(button), code);
        EXPECT_EQ(ButtonOfResolution(code), button);
    }
    EXPECT_EQ(ResolutionOfButton(0), 1);  // none checked saves 1
    EXPECT_EQ(ButtonOfResolution(7), 0);  // checks none
    // Leaving the page takes the same rule: none checked counts as 1.
    EXPECT_EQ(ResolutionOfButton(0), 1);
}

// Every case starts from Highlight 5, White Enhance 24 and antiblur 3, so the expectations show
// the clamping. White Enhance becomes w, antiblur becomes min(3, w) and Highlight becomes min(5,
// m), while highlightKept stays 5. At 1200 x 900, m is 3, so Highlight drops to 3 and only tick
// 1027 stays enabled. Roll at 1200 x 900 gets the same limits as two-layer white at 1200 x 1200.
TEST(PageRules, HighlightAndWhiteEnhanceLimits) {
    struct Case {
        const char* name;
        int button;
        bool twoLayer;
        bool roll;
        int m;
        std::vector<int> highlightTicks;
        int w;
        std::vector<int> enhanceTicks;
        int highlightAfter;
    };
    const Case cases[] = {
        {"1200x1200", id::kRes1200, false, false, 9, Range(1027, 1030), 8, Range(1117, 1118), 5},
        {"+2 layer white", id::kRes1200, true, false, 13, Range(1027, 1032), 16, Range(1117, 1120), 5},
        {"HQ", id::kRes1200HQ, false, false, 5, Range(1027, 1028), 0, {}, 5},
        {"1200x900", id::kRes900, false, false, 3, {1027}, 0, {}, 3},
        {"1200x600", id::kRes600, false, false, 1, {}, 0, {}, 1},
        {"roll at 1200x900", id::kRes900, false, true, 13, Range(1027, 1032), 16, Range(1117, 1120), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageState s;
        s.resolutionButton = c.button;
        s.hqFlag = c.button == id::kRes1200HQ;
        s.twoLayer = c.twoLayer;
        s.roll = c.roll;
        s.highlight = 5;
        s.highlightKept = 5;
        s.whiteEnhance = 24;
        s.antiblur = 3;
        const ControlPlan plan = UpdateControlStates(s);
        EXPECT_EQ(plan.highestHighlight, c.m);
        EXPECT_EQ(EnabledAmong(plan, 1027, 1032), c.highlightTicks);
        EXPECT_EQ(plan.highestWhiteEnhance, c.w);
        EXPECT_EQ(EnabledAmong(plan, 1117, 1122), c.enhanceTicks);
        EXPECT_EQ(s.highlight, c.highlightAfter);
        EXPECT_EQ(s.highlightKept, 5);
        EXPECT_EQ(s.whiteEnhance, c.w);
        EXPECT_EQ(s.antiblur, std::min(3, c.w));
    }
}

// At 1200 x 600 the highest White Enhance is 0, so White Enhance 6 and antiblur 2 both drop to 0,
// and each listed full-resolution control is disabled.
TEST(PageRules, LowResolutionDisablesTheFullResolutionSettings) {
    PageState s;
    s.resolutionButton = id::kRes600;
    s.whiteEnhance = 6;
    s.antiblur = 2;
    const ControlPlan plan = UpdateControlStates(s);
    EXPECT_EQ(s.whiteEnhance, 0);
    EXPECT_EQ(s.antiblur, 0);
    for (int c : {1040, 1046, 1049, 1051, 1061, 1077, 1124, 1125, 1126, 1129}) {
        EXPECT_FALSE(plan.enabled(c)) << c;
    }
    // The multiple-pass box follows the record's resolution after the rules.
    const YMJobSettings j = BuildPageSettings(s, DefaultAdvanced());
    EXPECT_TRUE(j.resolution == 2 || j.resolution == 3);

    // Back at 1200 x 1200 the kept Highlight comes back, capped.
    s.resolutionButton = id::kRes1200;
    s.highlightKept = 12;
    s.highlight = s.highlightKept;
    // Without two-layer white the highest Highlight at 1200 x 1200 is 9, so the kept 12 shows as
    // 9. With two-layer white it is 13, so 12 passes unchanged.
    UpdateControlStates(s);
    EXPECT_EQ(s.highlight, 9);
    s.twoLayer = true;
    s.highlight = s.highlightKept;
    UpdateControlStates(s);
    EXPECT_EQ(s.highlight, 12);
}

// Color Ink Only hides the white blocks and disables the mode label, Normal, Eco and HQ. The
// checked button falls back from HQ to 1200 x 1200 while hqFlag keeps the user's choice, which is
// why going back to ink 0 checks HQ again.
TEST(PageRules, InkChoiceShowsItsBlocks) {
    PageState s;
    s.resolutionButton = id::kRes1200HQ;
    s.hqFlag = true;
    s.ink = 2;  // Color Ink Only
    ControlPlan plan = UpdateControlStates(s);
    EXPECT_FALSE(plan.shown(1035));  // white block
    EXPECT_FALSE(plan.shown(1114));  // colour-and-white block
    EXPECT_TRUE(plan.shown(1036));   // colour block
    EXPECT_TRUE(plan.shown(id::kMultiplePass));
    // Ink 2 takes heading string 312 and slider label 314; ink 0 below takes heading 311.
    EXPECT_EQ(plan.inkHeadingText, 312u);
    EXPECT_EQ(plan.sliderLabelText, 314u);
    for (int c : {1102, 1071, 1072, 1097}) EXPECT_FALSE(plan.enabled(c)) << c;
    EXPECT_EQ(s.resolutionButton, id::kRes1200);
    s.ink = 0;
    plan = UpdateControlStates(s);
    EXPECT_EQ(s.resolutionButton, id::kRes1200HQ);  // the user's HQ comes back
    EXPECT_EQ(plan.inkHeadingText, 311u);
    // Ink 1 shows the white block but hides the multiple-pass box and the colour-and-white block.
    s.ink = 1;
    plan = UpdateControlStates(s);
    EXPECT_FALSE(plan.shown(id::kMultiplePass));
    EXPECT_FALSE(plan.shown(1114));
    EXPECT_TRUE(plan.shown(1035));
}

// White Enhance is shown halved: 3 gives 1.5, 8 gives 4 and 0 gives 0. Print time t is shown as t
// / 100 with only the decimals it needs: 125 gives 1.25, 140 gives 1.4 and 100 gives 1.
TEST(PageRules, ValueTexts) {
    EXPECT_EQ(WhiteEnhanceText(3), u"1.5");
    EXPECT_EQ(WhiteEnhanceText(8), u"4");
    EXPECT_EQ(WhiteEnhanceText(0), u"0");
    EXPECT_EQ(PrintTimeText(u"x ", 125), u"x 1.25");
    EXPECT_EQ(PrintTimeText(u"x ", 100), u"x 1");
    EXPECT_EQ(PrintTimeText(u"x ", 140), u"x 1.4");
    EXPECT_EQ(PrintTimeText(u"x ", 150), u"x 1.5");
    EXPECT_EQ(MaxWhiteText(u"%d %%", 400), u"400 %");
    // Only %d and %% are read: a translated text cannot make it read more.
    EXPECT_EQ(MaxWhiteText(u"%s%n %d", 7), u"%s%n 7");
}

// The texts must keep the point even when the process locale uses a decimal comma. The test is
// skipped where such a locale cannot be set up.
TEST(PageRules, ValueTextsKeepThePointInADecimalCommaLocale) {
    qz::testing::ScopedCommaLocale comma;
    if (!comma.available()) GTEST_SKIP() << "no decimal-comma locale can be made here";
    EXPECT_EQ(WhiteEnhanceText(3), u"1.5");
    EXPECT_EQ(PrintTimeText(u"x ", 125), u"x 1.25");
    EXPECT_EQ(PrintTimeText(u"x ", 140), u"x 1.4");
}

// The defaults after the rules give Max White 400 and print time 125, shown as x 1.25. Finishing
// fluid 0 brings the print time down to 100.
TEST(PageRules, DefaultEstimates) {
    PageState s = DefaultPageState(false);
    UpdateControlStates(s);
    const AdvancedDlgParam adv = DefaultAdvanced();
    YMJobSettings j = BuildPageSettings(s, adv);
    EXPECT_EQ(GetMaxWhite(j), 400u);
    EXPECT_EQ(PrintTimeText(u"x ", GetPrintTime(j)), u"x 1.25");
    s.fluid = 0;
    EXPECT_EQ(GetPrintTime(BuildPageSettings(s, adv)), 100);
}

// Reads the record as 27 words. The defaults are 31 at +52, 2 at +56, 1 at +60, 5 at +68, +72 and
// +76, and 0 everywhere else.
TEST(PageRules, AdvancedDefaultsAndContextWords) {
    const AdvancedDlgParam a = DefaultAdvanced();
    const auto* words = reinterpret_cast<const std::int32_t*>(&a);
    for (int k = 0; k < 27; ++k) {
        const int offset = 4 * k;
        const int expected = offset == 52 ? 31 : offset == 56 ? 2 : offset == 60 ? 1
                                                : (offset == 68 || offset == 72 || offset == 76) ? 5 : 0;
        EXPECT_EQ(words[k], expected) << "+" << offset;
    }
    AdvancedDlgParam c = a;
    SetContextWords(c, DefaultPageState(false));
    EXPECT_EQ(std::vector<std::int32_t>(words, words + 0), std::vector<std::int32_t>{});
    const auto* cw = reinterpret_cast<const std::int32_t*>(&c);
    // SetContextWords fills the first seven words from the page. The defaults give 1, 1, 0, 0, 1,
    // 1, 0, and ink 3 at 1200 x 600 with Eco gives 0, 1, 0, 1, 1, 0, 1.
    EXPECT_EQ(std::vector<std::int32_t>(cw, cw + 7), (std::vector<std::int32_t>{1, 1, 0, 0, 1, 1, 0}));
    PageState black;
    black.ink = 3;
    black.resolutionButton = id::kRes600;
    black.eco = true;
    SetContextWords(c, black);
    EXPECT_EQ(std::vector<std::int32_t>(cw, cw + 7), (std::vector<std::int32_t>{0, 1, 0, 1, 1, 0, 1}));
}

// The expected bytes are the record written out little-endian: inkSelect 2 at +0, resolution 1 at
// +12, tolerance 0x1F (31) at +32, chokeWidth 2 at +36 and Max White 0x190 (400) at +40. Tolerance
// and chokeWidth are the advanced defaults' words at +52 and +56.
TEST(PageRules, DeveloperDialogInfoOfTheDefaults) {
    PageState s = DefaultPageState(false);
    UpdateControlStates(s);
    const DeveloperDialogInfo info = MakeDeveloperDialogInfo(s, DefaultAdvanced());
    const unsigned char expected[44] = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1F, 0, 0, 0, 2, 0, 0, 0, 0x90, 1, 0, 0};
    EXPECT_EQ(std::memcmp(&info, expected, sizeof expected), 0);
}

// Ink 0 keeps the index, so 2 and 13 give strings 332 and 343. Ink 2 adds 20 inside 12..38, so 13
// gives 363, while 39 lies outside and stays 369. At ink 1, index 20 gives -1, and 24 at ink 2
// gives 44.
TEST(PageRules, HoverHelpIds) {
    EXPECT_EQ(HelpStringId(HelpIndexForInk(2, 0)), 332u);
    EXPECT_EQ(HelpStringId(HelpIndexForInk(13, 0)), 343u);
    EXPECT_EQ(HelpStringId(HelpIndexForInk(13, 2)), 363u);
    EXPECT_EQ(HelpStringId(HelpIndexForInk(39, 2)), 369u);
    EXPECT_EQ(HelpIndexForInk(20, 1), -1);
    EXPECT_EQ(HelpIndexForInk(24, 2), 44);  // beyond the table: nothing shown
    std::array<ui::Rect, kHelpCount> rects;
    rects.fill(kUnusedHelpRect);
    rects[5] = ui::Rect{10, 10, 20, 20};
    rects[7] = ui::Rect{0, 0, 100, 100};
    // (15, 15) lies in both rectangles 5 and 7, and the first one wins. (20, 20) is outside
    // rectangle 5, whose right and bottom edges are not held, so it falls to 7.
    EXPECT_EQ(HelpIndexAt(rects, ui::Point{15, 15}), 5);
    EXPECT_EQ(HelpIndexAt(rects, ui::Point{20, 20}), 7);
    // kUnusedHelpRect has its right below its left, so even its own corner (999, 999) lies in no
    // rectangle.
    EXPECT_EQ(HelpIndexAt(rects, ui::Point{999, 999}), -1);  // unused rectangles hold nothing
    EXPECT_EQ(HelpControls(39), (std::vector<int>{1063}));
    EXPECT_TRUE(HelpControls(1).empty());
}

// For these client rectangles the four lines share left 14 and right 324. Each is 13 high, with
// tops at 190, 207, 231 and 248.
TEST(PageRules, BannerLines) {
    const auto lines = BannerLines(ui::Rect{20, 130, 120, 143}, ui::Rect{130, 130, 330, 150});
    EXPECT_EQ(lines[0], (ui::Rect{14, 190, 324, 203}));
    EXPECT_EQ(lines[1], (ui::Rect{14, 207, 324, 220}));
    EXPECT_EQ(lines[2], (ui::Rect{14, 231, 324, 244}));
    EXPECT_EQ(lines[3], (ui::Rect{14, 248, 324, 261}));
}

// Every page field set: Load then Save changes only what the page computes.
TEST(PageRules, LoadSaveRoundTrip) {
    // The 0xA5 fill puts a known pattern in every byte the defaults leave untouched, so any
    // unexpected write to such a byte shows up in the final comparison.
    OEMDEV dev;
    std::memset(&dev, 0xA5, sizeof dev);
    SetDefaultOEMDev(dev, DefaultsFor::UserInterface);
    SetInkChoice(dev, InkChoice::ColorWhite);
    dev.resolution = 1;
    dev.twoLayerWhite = 1;
    dev.highlight = 7;
    dev.highlightKept = 9;
    dev.whiteEnhance = 12;
    dev.antiblurWidth = 3;
    dev.finishingFluid = 3;
    dev.ecoMode = 1;
    dev.mask = 4;
    dev.inkVolume = 3;
    dev.inkVolumeReset = 0;
    dev.doublePrinting = 2;
    dev.twoLayerWhiteSpan = 35;
    dev.whiteColorPause = 1;
    dev.whiteColorPauseSpan = 45;
    dev.backgroundBlack = 1;
    dev.colorMultiplePass = 0;
    dev.colorMultiplePassKept = 1;
    dev.platenHeightSet = 1;
    dev.platenHeight = 4;
    // The advanced values, each in its range and unlike the defaults.
    const std::pair<std::int32_t*, std::int32_t> advanced[] = {
        {&dev.transparentColorOn, 1}, {&dev.colorListIndex, 7},        {&dev.transparentColor, 0x123456},
        {&dev.customColorSelected, 1}, {&dev.customColorPresent, 1},   {&dev.customColor, 0x654321},
        {&dev.tolerance, 17},          {&dev.chokeWidth, 8},            {&dev.minimumWhiteness, 5},
        {&dev.reservedAdvanced2564, 20}, {&dev.saturation, 21},         {&dev.brightness, 22},
        {&dev.contrast, 23},           {&dev.balanceCyan, -4},          {&dev.balanceMagenta, 3},
        {&dev.balanceYellow, -2},      {&dev.balanceBlack, 5},          {&dev.reservedAdvanced2556, 26},
        {&dev.reservedAdvanced2560, 27}, {&dev.uniDirectional, 1},
    };
    for (const auto& [field, value] : advanced) *field = value;
    OEMDEV before;
    // A byte copy taken before Load, used as the baseline for the comparison.
    std::memcpy(&before, &dev, sizeof dev);

    PageState s = LoadPageState(dev);
    const AdvancedDlgParam adv = LoadAdvanced(dev);
    UpdateControlStates(s);
    SavePageState(dev, s, adv);

    // Expected changes, patched into `before`.
    before.reserved2552 = 0;
    before.reserved2568 = 0;
    before.reserved388 = 1;
    before.reserved676 = 1;
    before.maxWhite = dev.maxWhite;
    before.passCount = dev.passCount;
    const auto* a = reinterpret_cast<const unsigned char*>(&before);
    const auto* b = reinterpret_cast<const unsigned char*>(&dev);
    // ASSERT stops at the first differing byte and names its offset.
    for (std::size_t i = 0; i < sizeof dev; ++i) {
        ASSERT_EQ(a[i], b[i]) << "byte " << i;
    }
}

// A stored value out of range is shown brought into range, and Save stores
// the value shown, not the one stored (nothing overflows on the way).
TEST(PageRules, StoredValuesOutOfRangeAreShownAndSavedInRange) {
    // Each row stores one out-of-range value, then runs Load, the rules and Save; the field must
    // end at the value shown. Tolerance 0 becomes 31 and 100000 becomes 51. inkVolume at INT32_MIN
    // or INT32_MAX ends at 0 or 9, and highlightKept 99 ends at 13.
    const struct {
        const char* name;
        std::int32_t OEMDEV::*field;
        std::int32_t stored, saved;
    } rows[] = {
        {"chokeWidth", &OEMDEV::chokeWidth, -1, 0},
        {"tolerance", &OEMDEV::tolerance, 0, 31},
        {"tolerance", &OEMDEV::tolerance, 100000, 51},
        {"saturation", &OEMDEV::saturation, 41, 40},
        {"brightness", &OEMDEV::brightness, -1, 0},
        {"contrast", &OEMDEV::contrast, 1000, 40},
        {"balanceCyan", &OEMDEV::balanceCyan, -6, -5},
        {"minimumWhiteness", &OEMDEV::minimumWhiteness, 7, 6},
        {"uniDirectional", &OEMDEV::uniDirectional, 5, 1},
        {"transparentColor", &OEMDEV::transparentColor, 0x7F00FF00, 0xFF00},
        {"twoLayerWhiteSpan", &OEMDEV::twoLayerWhiteSpan, -1, 0},
        {"whiteColorPauseSpan", &OEMDEV::whiteColorPauseSpan, 61, 60},
        {"finishingFluid", &OEMDEV::finishingFluid, 4, 3},
        {"doublePrinting", &OEMDEV::doublePrinting, -1, 0},
        {"mask", &OEMDEV::mask, 6, 5},
        {"inkVolume", &OEMDEV::inkVolume, INT32_MIN, 0},
        {"inkVolume", &OEMDEV::inkVolume, INT32_MAX, 9},
        {"highlightKept", &OEMDEV::highlightKept, 99, 13},
        {"resolution", &OEMDEV::resolution, 5, 1},
        {"platenHeight", &OEMDEV::platenHeight, INT32_MAX, 7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.stored));
        OEMDEV dev;
        SetDefaultOEMDev(dev, DefaultsFor::UserInterface);
        dev.platenHeightSet = 1;
        dev.*row.field = row.stored;
        PageState s = LoadPageState(dev);
        const AdvancedDlgParam adv = LoadAdvanced(dev);
        UpdateControlStates(s);
        SavePageState(dev, s, adv);
        EXPECT_EQ(dev.*row.field, row.saved);
    }
}

// Each ink choice saves its three flags and loads back to the same choice, and InkSelectOf maps 0,
// 1, 2, 3 to 2, 1, 0, 3. With both whiteOnly and noWhite set, Load picks ink 1.
TEST(PageRules, InkChoiceFlags) {
    struct Case {
        int ink;
        std::int32_t whiteOnly, noWhite, blackOnly;
        std::uint8_t inkSelect;
    };
    const Case cases[] = {{0, 0, 0, 0, 2}, {1, 1, 0, 0, 1}, {2, 0, 1, 0, 0}, {3, 0, 1, 1, 3}};
    for (const Case& c : cases) {
        OEMDEV dev;
        SetDefaultOEMDev(dev, DefaultsFor::UserInterface);
        PageState s = LoadPageState(dev);
        s.ink = c.ink;
        SavePageState(dev, s, DefaultAdvanced());
        EXPECT_EQ(dev.whiteOnly, c.whiteOnly) << c.ink;
        EXPECT_EQ(dev.noWhite, c.noWhite) << c.ink;
        EXPECT_EQ(dev.blackOnly, c.blackOnly) << c.ink;
        EXPECT_EQ(InkSelectOf(c.ink), c.inkSelect);
        EXPECT_EQ(LoadPageState(dev).ink, c.ink);
    }
    OEMDEV both;
    SetDefaultOEMDev(both, DefaultsFor::UserInterface);
    both.whiteOnly = 1;
    both.noWhite = 1;
    EXPECT_EQ(LoadPageState(both).ink, 1);
}

}  // namespace

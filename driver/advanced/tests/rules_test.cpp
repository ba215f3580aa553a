// The dialog's window-free rules: minimum-whiteness range and ticks, the
// enable rules, the copy-in and copy-out rules and the choice of help text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "advanced_state.h"
#include "enable_rules.h"
#include "filled_param.h"
#include "help_choice.h"
#include "whiteness.h"

namespace advdlg {
namespace {

// ---- Minimum whiteness ----------------------------------------------------------

TEST(WhitenessTest, RangeAndOpeningPosition) {
    // stored is the record's minimum whiteness; setupMode and whether the stored value opens the
    // special range choose the slider range.
    struct Case {
        int stored;
        std::uint32_t setupMode;
        bool special;
        WhitenessRange range;
        int position;
    };
    // For example, stored 9 opens special, range 1..6, and clamps to 6; stored 0 with mode 0 gets
    // 1..2 and clamps to 1; modes 2 and 6 give 0..2 and position 0.
    const Case cases[] = {
        {3, 0, true, {1, 6}, 3},  {2, 0, false, {1, 2}, 2}, {0, 0, false, {1, 2}, 1},
        {0, 2, false, {0, 2}, 0}, {9, 0, true, {1, 6}, 6},  {3, 0xFFFFFFFD, true, {1, 6}, 3},
        {0, 6, false, {0, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(OpensSpecial(c.stored), c.special);
        // The range depends on both setupMode and OpensSpecial's result for the stored value.
        const WhitenessRange r = MinimumWhitenessRange(c.setupMode, OpensSpecial(c.stored));
        EXPECT_EQ(r, c.range);
        EXPECT_EQ(ClampToRange(c.stored, r), c.position);
    }
}

TEST(WhitenessTest, TickPositions) {
    struct Case {
        WhitenessRange range;
        int x6;
        std::vector<int> xs;  // of the shown labels, l .. h
    };
    // Ticks spread from x 100 to x6: for 1..6 to 400 each step is 300 / 5 = 60; for 0..6, 300 / 6
    // = 50; for 0..2, 150.
    const Case cases[] = {
        {{1, 2}, 400, {100, 400}},
        {{1, 6}, 400, {100, 160, 220, 280, 340, 400}},
        {{0, 6}, 400, {100, 150, 200, 250, 300, 350, 400}},
        {{0, 2}, 400, {100, 250, 400}},
        // The whole product is divided once: 301 / 5 is never rounded per step.
        {{1, 6}, 401, {100, 160, 220, 280, 340, 401}},
    };
    for (const Case& c : cases) {
        std::vector<int> xs;
        // All seven tick slots are tried; TickShown drops those outside the range, so a 1..2 range
        // yields two positions.
        for (int k = 0; k <= 6; ++k) {
            if (TickShown(k, c.range)) xs.push_back(TickX(k, c.range, 100, c.x6));
        }
        EXPECT_EQ(xs, c.xs) << c.range.low << ".." << c.range.high << " to " << c.x6;
    }
    EXPECT_FALSE(TickShown(0, {1, 6}));
    EXPECT_FALSE(TickShown(3, {1, 2}));
}

// ---- Enable rules -----------------------------------------------------------------

std::set<int> Disabled(bool w, bool c, bool k, bool n, bool r, bool t) {
    std::set<int> out;
    std::set<int> seen;
    for (const ControlState& s : EnableStates({w, c, k, n, r, t})) {
        // EnableStates must name each control at most once; a repeat fails here, but the set still
        // holds the id.
        EXPECT_TRUE(seen.insert(s.id).second) << "id " << s.id << " twice";
        if (!s.enabled) out.insert(s.id);
    }
    return out;
}

// Expands inclusive id spans, so {1003, 1012} adds ten ids.
std::set<int> Ids(std::initializer_list<std::pair<int, int>> spans) {
    std::set<int> out;
    for (auto [a, b] : spans) {
        for (int id = a; id <= b; ++id) out.insert(id);
    }
    return out;
}

TEST(EnableRulesTest, ContextCases) {
    // Flags are passed in order w, c, k, n, r, t; this first case, with only k off, disables
    // nothing and is the baseline the others change.
    EXPECT_EQ(Disabled(1, 1, 0, 1, 1, 1), std::set<int>{});
    EXPECT_EQ(Disabled(1, 1, 0, 1, 1, 0), Ids({{1003, 1012}, {1014, 1014}}));
    EXPECT_EQ(Disabled(0, 1, 0, 1, 1, 1),
              Ids({{1001, 1012}, {1014, 1014}, {1015, 1023}, {1025, 1025}, {1093, 1094}, {1026, 1038},
                   {1040, 1040}}));
    EXPECT_EQ(Disabled(1, 1, 1, 1, 1, 1),
              Ids({{1072, 1073}, {1075, 1077}, {1079, 1081}, {1083, 1083}}));
    EXPECT_EQ(Disabled(1, 0, 0, 1, 1, 1),
              Ids({{1015, 1023}, {1025, 1025}, {1093, 1094}, {1026, 1038}, {1040, 1040}, {1060, 1073},
                   {1075, 1077}, {1079, 1081}, {1083, 1085}, {1087, 1087}}));
    EXPECT_EQ(Disabled(1, 1, 0, 0, 1, 1), Ids({{1015, 1023}, {1025, 1025}, {1093, 1094}}));
    // Turning r off disables only control 1088.
    EXPECT_EQ(Disabled(1, 1, 0, 1, 0, 1), std::set<int>{1088});
}

TEST(EnableRulesTest, ColourProcessingAndFramesAreNeverGoverned) {
    // Checked with default-constructed flags: the colour processing ids 1042..1059 and the listed
    // frame ids are absent from the states.
    for (const ControlState& s : EnableStates({})) {
        EXPECT_FALSE(s.id >= 1042 && s.id <= 1059) << s.id;
        for (int frame : {1013, 1024, 1039, 1074, 1078, 1082, 1086, 1089}) EXPECT_NE(s.id, frame);
    }
}

// ---- Copy rules -------------------------------------------------------------------

using advtest::FilledParam;

std::vector<ColourEntry> Entries(int n) {
    std::vector<ColourEntry> out(static_cast<std::size_t>(n));
    // Entry i gets 0x00010101 * (i + 1): entry 0 is 0x00010101, entry 2 is 0x00030303.
    for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i)].colour = 0x00010101u * static_cast<unsigned>(i + 1);
    return out;
}

TEST(CopyRulesTest, RoundTripWritesTheValuesAndClearsTheReservedWords) {
    const AdvancedDlgParam in = FilledParam();
    // FilledParam has customColorPresent 0, so no custom item exists, and tolerance 12 comes in
    // unchanged.
    const AdvancedState s = CopyIn(in);
    EXPECT_FALSE(s.customExists);
    EXPECT_EQ(s.tolerancePlus1, 12);
    AdvancedDlgParam out = in;
    AdvancedState atOk = s;
    atOk.chosenColour = ChosenColour(s, Entries(3));
    CopyOut(atOk, out);
    AdvancedDlgParam expected = in;
    // colorListIndex 2 with three entries and no custom item picks entry 2, 0x00030303.
    expected.transparentColor = 0x00030303;  // entry 2
    expected.customColor = 0;                // no custom colour
    expected.reserved64 = 0;
    expected.reserved96 = 0;
    expected.reserved100 = 0;
    // Besides the colour, the dropped custom colour and the three reserved words, every byte must
    // come back as it went in.
    EXPECT_EQ(std::memcmp(&out, &expected, sizeof out), 0);
}

TEST(CopyRulesTest, ToleranceZeroMeans31) {
    AdvancedDlgParam p = FilledParam();
    p.tolerance = 0;
    // A stored tolerance of 0 comes in as 31.
    EXPECT_EQ(CopyIn(p).tolerancePlus1, 31);
}

TEST(CopyRulesTest, ChosenColour) {
    struct Case {
        int entries;
        bool custom;
        bool customSelected;
        int selection;
        std::int32_t colour;  // +36 after OK
    };
    // A custom item sits at index 0, so selection 2 then means entry 1 (0x00020202); with no
    // entries, selection -1 or selection past the items, the record's 0x00123456 stays.
    const Case cases[] = {
        {3, false, false, 2, 0x00030303},   // entry 2
        {3, true, false, 2, 0x00020202},    // entry 1 behind the custom item
        {3, true, true, 0, 0x0038220C},     // the custom colour
        {0, true, true, 0, 0x00123456},     // no list: kept, custom or not
        {3, false, false, -1, 0x00123456},  // no selection: kept
        {3, false, false, 7, 0x00123456},   // beyond the items: kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entries << " " << c.custom << " " << c.selection);
        AdvancedDlgParam p = FilledParam();
        AdvancedState s = CopyIn(p);
        s.customExists = c.custom;
        s.customColour = c.custom ? 0x0038220C : 0;
        s.customSelected = c.customSelected;
        s.selectedIndex = c.selection;
        s.chosenColour = ChosenColour(s, Entries(c.entries));
        CopyOut(s, p);
        EXPECT_EQ(p.transparentColor, c.colour);
        // The selection is written to colorListIndex even when it matched no item.
        EXPECT_EQ(p.colorListIndex, c.selection);
        EXPECT_EQ(p.customColorPresent, c.custom ? 1 : 0);
        EXPECT_EQ(p.customColorSelected, c.customSelected ? 1 : 0);
        EXPECT_EQ(p.customColor, c.custom ? 0x0038220C : 0);
    }
}

TEST(CopyRulesTest, StoredCustomColourComesIn) {
    AdvancedDlgParam p = FilledParam();
    p.customColorPresent = 1;
    p.customColorSelected = 1;
    const AdvancedState s = CopyIn(p);
    EXPECT_TRUE(s.customExists);
    EXPECT_EQ(s.customColour, 0x00ABCDEFu);
    // CopyIn takes the custom colour from the record but not customColorSelected.
    EXPECT_FALSE(s.customSelected);  // re-read from the list at OK
    EXPECT_EQ(ItemColour(s, Entries(2), 0), 0x00ABCDEFu);
    EXPECT_EQ(ItemColour(s, Entries(2), 1), 0x00010101u);
    // Items are the custom colour at 0, then the entries; with two entries index 3 is past the end
    // and -1 matches nothing.
    EXPECT_EQ(ItemColour(s, Entries(2), 3), std::nullopt);
    EXPECT_EQ(ItemColour(s, Entries(2), -1), std::nullopt);
}

// ---- Help choice ------------------------------------------------------------------

TEST(HelpChoiceTest, FirstRectangleUnlessShownLast) {
    std::array<HelpRect, kHelpRectCount> rects{};
    rects[3] = {10, 10, 50, 30};
    // The string is kHelpStringBase plus the rectangle index: 3 gives 127 and 12 gives 136. (45,
    // 25) lies in both, and rectangle 3 wins.
    rects[12] = {40, 20, 90, 60};  // overlaps 3: the first one wins
    EXPECT_EQ(HelpStringFor(rects, 45, 25, kNoHelpShown), 127);
    EXPECT_EQ(HelpStringFor(rects, 60, 40, kNoHelpShown), 136);
    // When rectangle 3's text is already the one shown, no new string is chosen.
    EXPECT_EQ(HelpStringFor(rects, 45, 25, 3), std::nullopt);
    EXPECT_EQ(HelpStringFor(rects, 5, 5, kNoHelpShown), std::nullopt);
    // Right and bottom edges lie outside.
    EXPECT_EQ(HelpIndexAt(rects, 90, 59), std::nullopt);
    EXPECT_EQ(HelpIndexAt(rects, 89, 59), 12);
    // An unused rectangle holds no point, not even (999, 999).
    EXPECT_FALSE(HelpRect{}.Contains(999, 999));
}

TEST(HelpChoiceTest, ThirteenAreasWithTheirStrings) {
    std::set<int> strings;
    for (const HelpArea& a : HelpAreas()) {
        EXPECT_LT(a.index, kHelpRectCount);
        // The help string ids built from the areas must be exactly these thirteen.
        strings.insert(kHelpStringBase + a.index);
    }
    EXPECT_EQ(strings, (std::set<int>{125, 126, 127, 128, 136, 137, 139, 140, 141, 142, 143, 144, 145}));
}

}  // namespace
}  // namespace advdlg

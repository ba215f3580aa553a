// The advanced dialog offscreen: the record's way in and out, minimum
// whiteness, the enable rules, the colour list and its custom colour, value
// displays, hover help and the hook.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <cstring>

#include "advdlg_gui.h"
#include "hoverhelp/hoverhelp.h"
#include "platform/resources.h"
#include "ui/drawitem.h"
#include "ui/hooks.h"

namespace advtest {
namespace {

using advdlg::CAdvancedDlg;
using ui::testing::KeyClick;
namespace id = advdlg::id;

// Compares the whole record byte by byte, so a change to any field, whether the test names it or
// not, makes two records differ.
bool Same(const AdvancedDlgParam& a, const AdvancedDlgParam& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Thin wrappers. Each one views a dialog control's widget through a typed interface, or presses
// the control with a simulated click.
ui::SliderCtrl Slider(ui::Dialog& d, int control) { return ui::SliderCtrl(d.GetDlgItem(control).widget()); }
ui::Button ButtonAt(ui::Dialog& d, int control) { return ui::Button(d.GetDlgItem(control).widget()); }
ui::ComboBox List(ui::Dialog& d) { return ui::ComboBox(d.GetDlgItem(id::kColourList).widget()); }
void Press(ui::Dialog& d, int control) { ui::testing::Click(d.GetDlgItem(control)); }

using RecordTest = DialogTest;

// OK with no changes returns the input except for the fields OK always writes: the transparent
// colour of the selected entry and three reserved fields, which come back as 0.
TEST_F(RecordTest, OkWithoutChangesWritesTheRules) {
    const AdvancedDlgParam in = Filled();
    AdvancedDlgParam p = in;
    EXPECT_EQ(Run(p, [](CAdvancedDlg& d) { Press(d, id::kOk); }), ui::IDOK);
    AdvancedDlgParam expected = in;
    // Entry 2 of kThreeColours is 1,2,3. Packed with red in the low byte, that gives 0x00030201.
    expected.transparentColor = 0x00030201;  // entry 2: "Last"
    expected.reserved64 = expected.reserved96 = expected.reserved100 = 0;
    EXPECT_TRUE(Same(p, expected));
    // These values are also covered by Same. Checking them by name shows the actual values if the
    // records differ.
    EXPECT_EQ(p.tolerance, 12);
    EXPECT_EQ(p.minimumWhiteness, 2);
}

// Cancel, Escape, closing the window and a bare IDOK command all end with IDCANCEL. Each leaves
// the record byte-identical to what it was before the run.
TEST_F(RecordTest, EveryWayOutButOkLeavesTheRecordAlone) {
    const std::function<void(CAdvancedDlg&)> ways[] = {
        [](CAdvancedDlg& d) { Press(d, id::kCancel); },
        [](CAdvancedDlg& d) { KeyClick(d, ui::VK_ESCAPE); },
        [](CAdvancedDlg& d) { d.widget()->close(); },
        [](CAdvancedDlg& d) {
            // The command IDOK does nothing; the dialog stays open.
            d.SendMessage(ui::WM_COMMAND, ui::MakeWParam(ui::IDOK, ui::BN_CLICKED), ui::IDOK);
            EXPECT_TRUE(d.IsModalRunning());
            Press(d, id::kCancel);
        },
    };
    for (const auto& way : ways) {
        AdvancedDlgParam p = Filled();
        // Tolerance 0 is a value that OK would rewrite (0 comes back as 31 in the tolerance test).
        // So a record still at 0 shows that nothing was written.
        p.tolerance = 0;
        const AdvancedDlgParam before = p;
        EXPECT_EQ(Run(p, [&](CAdvancedDlg& d) {
                      // The slider moves first, so every way out has an unsaved change that must
                      // not reach the record.
                      Slider(d, 1049).SetPos(40);
                      way(d);
                  }),
                  ui::IDCANCEL);
        EXPECT_TRUE(Same(p, before));
    }
    // Enter presses 1091, the default button.
    AdvancedDlgParam p = Filled();
    // The record is not compared here. Only the return code shows that Enter reached OK.
    EXPECT_EQ(Run(p, [](CAdvancedDlg& d) { KeyClick(d, ui::VK_RETURN); }), ui::IDOK);
}

TEST_F(RecordTest, ToleranceSliderIsThestoredValueMinusOne) {
    // Each case is: stored tolerance, opening slider position, value written at OK. Stored 11 and
    // 51 open one lower and come back unchanged. Stored 0 opens at 30 and comes back as 31.
    const int cases[][3] = {{0, 30, 31}, {11, 10, 11}, {51, 50, 51}};
    for (const auto& c : cases) {
        AdvancedDlgParam p = Filled();
        p.tolerance = c[0];
        // The value -1 stays if the callback never read the slider.
        int shown = -1;
        Run(p, [&](CAdvancedDlg& d) {
            shown = Slider(d, id::kTolerance).GetPos();
            Press(d, id::kOk);
        });
        EXPECT_EQ(shown, c[1]) << c[0];
        EXPECT_EQ(p.tolerance, c[2]) << c[0];
    }
}

// ---- Minimum whiteness ---------------------------------------------------------------

using WhitenessTest = DialogTest;

TEST_F(WhitenessTest, OpensClampedInTheRangeOfItsMode) {
    struct Case {
        int stored;
        std::uint32_t setupMode;
        bool special;
        int low, high, position, written;
    };
    // Each case is: stored value, SetupMode, Special checked, range low and high, opening
    // position, written value. Stored 9 is above 2, so it opens Special on 1..6 and is clamped to
    // 6. Stored 0 is clamped to 1 without the SetupMode bit 2, and stays 0 with it.
    const Case cases[] = {
        {3, 0, true, 1, 6, 3, 3}, {2, 0, false, 1, 2, 2, 2}, {0, 0, false, 1, 2, 1, 1},
        {0, 2, false, 0, 2, 0, 0}, {9, 0, true, 1, 6, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The value is written before each run because the low end of the range comes from it. It
        // also keeps one case's setting from carrying into the next.
        SetSetupMode(c.setupMode);
        AdvancedDlgParam p = Filled();
        p.minimumWhiteness = c.stored;
        Run(p, [&](CAdvancedDlg& d) {
            EXPECT_EQ(ButtonAt(d, id::kSpecial).GetCheck(), c.special ? ui::BST_CHECKED : ui::BST_UNCHECKED);
            EXPECT_EQ(ButtonAt(d, id::kNormal).GetCheck(), c.special ? ui::BST_UNCHECKED : ui::BST_CHECKED);
            auto s = Slider(d, id::kWhiteness);
            EXPECT_EQ(s.GetRangeMin(), c.low);
            EXPECT_EQ(s.GetRangeMax(), c.high);
            EXPECT_EQ(s.GetPos(), c.position);
            // The value display is the position as a single digit. This holds because every range
            // lies within 0..6.
            EXPECT_EQ(Text(d, id::kWhitenessValue), std::u16string(1, static_cast<char16_t>(u'0' + c.position)));
            Press(d, id::kOk);
        });
        EXPECT_EQ(p.minimumWhiteness, c.written);
    }
}

TEST_F(WhitenessTest, RadiosSetTheRangeAndTheTicksFollow) {
    for (std::uint32_t setupMode : {0u, 2u}) {
        SetSetupMode(setupMode);
        // This follows MinimumWhitenessRange, where only the SetupMode bit of value 2 lets the
        // range start at 0.
        const int low = setupMode == 2 ? 0 : 1;
        AdvancedDlgParam p = Filled();
        // Stored 3 is above 2, so the run opens with Special checked and the range running up to
        // 6.
        p.minimumWhiteness = 3;
        Run(p, [&](CAdvancedDlg& d) {
            const auto clientRect = [&](int control) {
                ui::Rect r = d.GetDlgItem(control).GetWindowRect();
                d.ScreenToClient(r);
                return r;
            };
            // Labels "0" and "6" give the two ends of the spread. Control 1018 gives the size that
            // every shown label must keep.
            const ui::Rect first = clientRect(id::kWhitenessTick0);
            const ui::Rect last = clientRect(id::kWhitenessTick6);
            const ui::Rect middle = clientRect(1018);
            const auto check = [&](int high, int position) {
                auto s = Slider(d, id::kWhiteness);
                EXPECT_EQ(s.GetRangeMin(), low);
                EXPECT_EQ(s.GetRangeMax(), high);
                EXPECT_EQ(s.GetPos(), position);
                EXPECT_EQ(Text(d, id::kWhitenessValue), std::u16string(1, static_cast<char16_t>(u'0' + position)));
                for (int k = 0; k <= 6; ++k) {
                    ui::Wnd tick = d.GetDlgItem(id::kWhitenessTick0 + k);
                    const bool shown = k >= low && k <= high;
                    EXPECT_EQ(tick.IsWindowVisible(), shown) << k;
                    if (!shown) continue;
                    const ui::Rect r = clientRect(id::kWhitenessTick0 + k);
                    // This is the TickX formula with a single truncating division. For example,
                    // with low 1, high 6, first.left 10 and last.left 70, label 3 lands at 10 + 2
                    // * 60 / 5 = 34.
                    EXPECT_EQ(r.left, first.left + (k - low) * (last.left - first.left) / (high - low)) << k;
                    EXPECT_EQ(r.top, first.top);
                    EXPECT_EQ(r.Width(), middle.Width());
                    EXPECT_EQ(r.Height(), middle.Height());
                }
            };
            check(6, 3);
            // Each radio press leaves the slider at 1, whatever it held before and whatever the
            // low end is. So 3 does not clamp to 2 under Normal, and 2 does not stay at 2 under
            // Special.
            Press(d, id::kNormal);
            check(2, 1);
            Slider(d, id::kWhiteness).SetPos(2);
            Press(d, id::kSpecial);
            check(6, 1);
            // Label "0" and label "6" keep their template places.
            EXPECT_EQ(clientRect(id::kWhitenessTick0), first);
            EXPECT_EQ(clientRect(id::kWhitenessTick6), last);
            // Cancel ends the run, so the record is not checked for this test.
            Press(d, id::kCancel);
        });
    }
}

// ---- Enable rules -------------------------------------------------------------------------

using EnableTest = DialogTest;

TEST_F(EnableTest, ContextAndTheTwoTriggers) {
    AdvancedDlgParam p = Filled();
    // With no white ink, every rule that needs W is false. Full resolution is cleared as well, so
    // the rule for 1088 is false too.
    p.whiteUsed = 0;  // colour only
    p.fullResolution = 0;
    Run(p, [](CAdvancedDlg& d) {
        // The white-ink group, the transparent list, minimum whiteness and choke width all need W,
        // and 1088 needs full resolution.
        for (int control : {1001, 1002, 1003, 1004, 1012, 1014, 1015, 1023, 1025, 1093, 1094, 1026, 1038, 1040, 1088}) {
            EXPECT_FALSE(d.GetDlgItem(control).IsWindowEnabled()) << control;
        }
        // The colour-processing group is not governed, the colour rules hold, and 1013 and 1089
        // fall outside every span of EnableStates, so all of these stay on.
        for (int control : {1042, 1049, 1060, 1073, 1085, 1087, 1013, 1089}) {
            EXPECT_TRUE(d.GetDlgItem(control).IsWindowEnabled()) << control;
        }
        Press(d, id::kCancel);
    });

    p = Filled();
    // Black Ink Only turns off the cyan, magenta and yellow rows, but not black and not the
    // transparent list.
    p.blackOnly = 1;
    Run(p, [](CAdvancedDlg& d) {
        for (int control : {1072, 1073, 1075, 1076, 1077, 1079, 1080, 1081, 1083}) {
            EXPECT_FALSE(d.GetDlgItem(control).IsWindowEnabled()) << control;
        }
        for (int control : {1084, 1085, 1087, 1003}) EXPECT_TRUE(d.GetDlgItem(control).IsWindowEnabled()) << control;
        // Clicking "Transparent Color" off disables its controls.
        Press(d, id::kTransparent);
        // Turning T off disables every control that needs it, while 1002 needs only white ink and
        // stays on.
        for (int control : {1003, 1004, 1005, 1006, 1011, 1012, 1014}) {
            EXPECT_FALSE(d.GetDlgItem(control).IsWindowEnabled()) << control;
        }
        EXPECT_TRUE(d.GetDlgItem(1002).IsWindowEnabled());
        // The box changed without a click: the next move of the
        // minimum-whiteness slider applies the rules again.
        ButtonAt(d, id::kTransparent).SetCheck(ui::BST_CHECKED);
        // SetCheck sends no click, so the rules do not run and 1003 stays off here.
        EXPECT_FALSE(d.GetDlgItem(1003).IsWindowEnabled());
        d.GetDlgItem(id::kWhiteness).SetFocus();
        KeyClick(d.GetDlgItem(id::kWhiteness), ui::VK_RIGHT);
        EXPECT_TRUE(d.GetDlgItem(1003).IsWindowEnabled());
        Press(d, id::kCancel);
    });
}

// ---- Colour list, owner draw, custom colour ---------------------------------------------------

using ColourListTest = DialogTest;

// Draws list item `item` into a recording device context and returns its operations in order.
// Tests check colours and rectangles from these records instead of from pixels.
std::vector<ui::RecordingDC::Record> Draw(ui::Dialog& d, int item, ui::UINT state, ui::Rect rect) {
    ui::RecordingDC dc;
    ui::DrawListItem(d.GetDlgItem(id::kColourList), item, state, dc, rect);
    return dc.Records();
}

TEST_F(ColourListTest, ItemsAreDrawnWithSwatchAndText) {
    WriteList("1\n255,0,0,Red\n");
    AdvancedDlgParam p = Filled();
    // Index 0 selects the file's only entry, Red.
    p.colorListIndex = 0;
    Run(p, [](CAdvancedDlg& d) {
        using Op = ui::RecordingDC::Op;
        const ui::COLORREF window = ui::GetSysColor(ui::COLOR_WINDOW);
        const ui::COLORREF text = ui::GetSysColor(ui::COLOR_WINDOWTEXT);
        const ui::COLORREF highlight = ui::GetSysColor(ui::COLOR_HIGHLIGHT);
        const ui::COLORREF inactive = ui::GetSysColor(ui::COLOR_INACTIVECAPTIONTEXT);
        struct Case {
            ui::UINT state;
            ui::COLORREF fill, textColour, swatch;
        };
        // Each case is: fill, text colour and swatch colour for one state. Selection fills with
        // the highlight colour and inverts the text colour in its low 24 bits. Disabled draws both
        // the text and the swatch in the inactive caption colour, selected or not.
        const Case cases[] = {
            {0, window, text, 0x000000FF},
            {ui::ODS_SELECTED, highlight, ~text & 0xFFFFFFu, 0x000000FF},
            {ui::ODS_DISABLED, window, inactive, inactive},
            {ui::ODS_DISABLED | ui::ODS_SELECTED, highlight, inactive, inactive},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.state);
            const auto r = Draw(d, 0, c.state, {0, 0, 140, 20});
            ASSERT_GE(r.size(), 4u);
            EXPECT_EQ(r.front().op, Op::Fill);
            EXPECT_EQ(r.front().rect, (ui::Rect{0, 0, 140, 20}));
            EXPECT_EQ(r.front().colour, c.fill);
            bool transparent = false;
            const ui::RecordingDC::Record* textOp = nullptr;
            const ui::RecordingDC::Record* swatch = nullptr;
            const ui::RecordingDC::Record* frame = nullptr;
            for (const auto& rec : r) {
                if (rec.op == Op::BkMode) transparent = rec.value == ui::TRANSPARENT;
                if (rec.op == Op::Text) textOp = &rec;
                if (rec.op == Op::Fill && &rec != &r.front()) swatch = &rec;
                if (rec.op == Op::Frame) frame = &rec;
                // No state here includes ODS_FOCUS, so no focus frame may appear.
                EXPECT_NE(rec.op, Op::Focus);
            }
            EXPECT_TRUE(transparent);
            ASSERT_NE(textOp, nullptr);
            EXPECT_EQ(textOp->text, u"Red (255,0,0)");
            // The text starts 24 pixels right of the item's left edge and 3 below its top. The
            // offset case checks the same 24.
            EXPECT_EQ(textOp->at, (ui::Point{24, 3}));
            EXPECT_EQ(textOp->colour, c.textColour);
            ASSERT_NE(swatch, nullptr);
            EXPECT_EQ(swatch->rect, (ui::Rect{2, 3, 20, 17}));
            EXPECT_EQ(swatch->colour, c.swatch);
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->rect, swatch->rect);
            // The frame is always the same grey, and it traces the swatch rectangle exactly.
            EXPECT_EQ(frame->colour, ui::Rgb(90, 90, 90));
        }
        // Offset items: the swatch ends at a seventh of the width itself.
        for (const auto& rec : Draw(d, 0, 0, {10, 0, 150, 20})) {
            if (rec.op == Op::Text) {
                EXPECT_EQ(rec.at.x, 34);
            }
            if (rec.op == Op::Frame) {
                EXPECT_EQ(rec.rect, (ui::Rect{12, 3, 20, 17}));
            }
        }
        // Focus adds the focus frame; the empty field is filled and no more.
        const auto focused = Draw(d, 0, ui::ODS_FOCUS, {0, 0, 140, 20});
        // The focus frame comes right after the background fill.
        EXPECT_EQ(focused[1].op, Op::Focus);
        // Item -1 has no entry, so it draws only the fill, plus the focus frame when focused. That
        // is 2 records with focus and 1 without.
        const auto empty = Draw(d, -1, ui::ODS_FOCUS, {0, 0, 140, 20});
        ASSERT_EQ(empty.size(), 2u);
        EXPECT_EQ(empty[0].op, Op::Fill);
        EXPECT_EQ(empty[1].op, Op::Focus);
        EXPECT_EQ(Draw(d, -1, 0, {0, 0, 140, 20}).size(), 1u);
        Press(d, id::kCancel);
    });
}

TEST_F(ColourListTest, CustomColourIsItemZero) {
    AdvancedDlgParam p = Filled();
    Run(p, [](CAdvancedDlg& d) {
        EXPECT_EQ(List(d).GetCount(), 3);
        // The next colour dialog answers Rgb(12, 34, 56). This packs to 0x0038220C: 12 in the low
        // byte and 56 in the third.
        ui::testing::Answer(ui::ModalAnswer::Colour(ui::Rgb(12, 34, 56)));
        Press(d, id::kCustom);
        // Custom inserts an item at index 0 and selects it. The three entries move to 1..3, so Red
        // is now item 1.
        EXPECT_EQ(List(d).GetCount(), 4);
        EXPECT_EQ(List(d).GetCurSel(), 0);
        for (const auto& rec : Draw(d, 0, 0, {0, 0, 140, 20})) {
            if (rec.op == ui::RecordingDC::Op::Text) {
                EXPECT_EQ(rec.text, u"Custom (12,34,56)");
            }
            if (rec.op == ui::RecordingDC::Op::Frame) {
                EXPECT_EQ(rec.rect, (ui::Rect{2, 3, 20, 17}));
            }
        }
        bool sawRed = false;
        for (const auto& rec : Draw(d, 1, 0, {0, 0, 140, 20})) {
            sawRed |= rec.op == ui::RecordingDC::Op::Text && rec.text == u"Red (255,0,0)";
        }
        EXPECT_TRUE(sawRed);
        // A second custom colour replaces the first: no new item. A
        // cancelled colour dialog changes nothing.
        ui::testing::Answer(ui::ModalAnswer::Colour(ui::Rgb(12, 34, 56)));
        Press(d, id::kCustom);
        ui::testing::Answer(ui::ModalAnswer::Cancel());
        Press(d, id::kCustom);
        // The count stays 4: the second colour replaced item 0, and the cancelled dialog added
        // nothing.
        EXPECT_EQ(List(d).GetCount(), 4);
        Press(d, id::kOk);
    });
    const auto& records = ui::testing::Modals().Records();
    ASSERT_GE(records.size(), 2u);
    // The record at index 1 must be a colour dialog, and it opened at 0.
    EXPECT_EQ(records[1].kind, ui::ModalKind::Colour);
    EXPECT_EQ(records[1].colour, 0u);  // starts at black
    // Item 0 at OK writes the custom colour to both transparentColor and customColor, marks it
    // present and selected, and stores list index 0.
    EXPECT_EQ(p.transparentColor, 0x0038220C);
    EXPECT_EQ(p.customColorSelected, 1);
    EXPECT_EQ(p.customColorPresent, 1);
    EXPECT_EQ(p.customColor, 0x0038220C);
    EXPECT_EQ(p.colorListIndex, 0);
}

TEST_F(ColourListTest, ChosenColourAtOk) {
    struct Case {
        bool list;
        bool custom;
        int stored, select;
        std::int32_t colour;
        int index;
    };
    // Each case is: list file present, custom colour stored, stored index, item to select (-2
    // means select nothing), colour and index written at OK. With a custom item, index 2 is entry
    // 1, Sky 0,128,255, which gives 0x00FF8000. Without a list, or with no item selected, the
    // filled colour 0x00123456 comes back.
    const Case cases[] = {
        {true, false, 2, 2, 0x00030201, 2},
        {true, true, 2, 2, 0x00FF8000, 2},      // entry 1 behind the custom item
        {false, true, 0, 0, 0x00123456, 0},     // no list: kept, custom or not
        {true, false, 7, -2, 0x00123456, -1},   // beyond the items: none selected
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // An empty text removes the list file, so the dialog opens with no entries.
        WriteList(c.list ? kThreeColours : "");
        AdvancedDlgParam p = Filled();
        p.colorListIndex = c.stored;
        p.customColorPresent = c.custom ? 1 : 0;
        p.customColor = c.custom ? 0x00445566 : 0;
        Run(p, [&](CAdvancedDlg& d) {
            if (c.select >= 0) List(d).SetCurSel(c.select);
            if (c.select == -2) {
                EXPECT_EQ(List(d).GetCurSel(), -1);
            }
            Press(d, id::kOk);
        });
        EXPECT_EQ(p.transparentColor, c.colour);
        EXPECT_EQ(p.colorListIndex, c.index);
        // customColorSelected is 1 only when a custom item exists and is the one chosen at OK.
        EXPECT_EQ(p.customColorSelected, c.custom && c.index == 0 ? 1 : 0);
    }
}

// ---- Displays, help, hooks ----------------------------------------------------------------------

using DisplayTest = DialogTest;

TEST_F(DisplayTest, EverySliderShowsItsPosition) {
    // Each slider pairs with the value display at the same position in the second array.
    const int sliders[] = {1012, 1023, 1038, 1049, 1053, 1057, 1073, 1077, 1081, 1085};
    const int values[] = {1014, 1025, 1040, 1051, 1055, 1059, 1075, 1079, 1083, 1087};
    AdvancedDlgParam p = Filled();
    Run(p, [&](CAdvancedDlg& d) {
        // The cyan display opens at -5, so the displays show signed positions.
        EXPECT_EQ(Text(d, 1075), u"-5");
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE(sliders[i]);
            auto s = Slider(d, sliders[i]);
            const auto shown = [&] {
                const std::string n = std::to_string(s.GetPos());
                return std::u16string(n.begin(), n.end());
            };
            EXPECT_EQ(Text(d, values[i]), shown());
            d.GetDlgItem(sliders[i]).SetFocus();
            // The step goes toward the side that has room, left at the maximum and right
            // otherwise, so the position always changes before the display is checked again.
            KeyClick(d.GetDlgItem(sliders[i]), s.GetPos() == s.GetRangeMax() ? ui::VK_LEFT : ui::VK_RIGHT);
            EXPECT_EQ(Text(d, values[i]), shown());
        }
        Press(d, id::kCancel);
    });
}

using HelpTest = DialogTest;

TEST_F(HelpTest, RectanglesSelectTheirStrings) {
    AdvancedDlgParam p = Filled();
    Run(p, [](CAdvancedDlg& d) {
        const auto& rects = d.HelpRects();
        int areas = 0;
        for (int g = 0; g < advdlg::kHelpRectCount; ++g) {
            const advdlg::HelpRect& r = rects[static_cast<std::size_t>(g)];
            // A default rectangle holds no point, and it marks an index that has no help area.
            if (r == advdlg::HelpRect{}) continue;
            ++areas;
            // The first rectangle holding the point wins: aim at a point no
            // earlier one holds.
            int x = r.left, y = r.top;
            bool found = false;
            for (y = r.top; y < r.bottom && !found; ++y) {
                for (x = r.left; x < r.right && !found; ++x) found = advdlg::HelpIndexAt(rects, x, y) == g;
            }
            ASSERT_TRUE(found) << g;
            MoveTo(d, x - 1, y - 1);
            // A move into rectangle g shows string 124 + g in the current language and records g
            // as the last help shown.
            EXPECT_EQ(Text(d, id::kHelp), LangText(static_cast<std::uint32_t>(124 + g))) << g;
            EXPECT_EQ(d.LastHelp(), g);
            // The same rectangle again does not rewrite the text.
            d.GetDlgItem(id::kHelp).SetWindowText(u"kept");
            MoveTo(d, x - 1, y - 1);
            EXPECT_EQ(Text(d, id::kHelp), u"kept");
        }
        // This matches the thirteen entries of HelpAreas.
        EXPECT_EQ(areas, 13);
        // Outside every rectangle: no change.
        MoveTo(d, 1, 1);
        EXPECT_EQ(Text(d, id::kHelp), u"kept");
        Press(d, id::kCancel);
    });
}

TEST_F(HelpTest, TheListShowsItsHelpThroughItsProcedureAndStillOpens) {
    AdvancedDlgParam p = Filled();
    Run(p, [](CAdvancedDlg& d) {
        QWidget* list = d.GetDlgItem(id::kColourList).widget();
        // A raw mouse move is sent to the combo box itself, not to the dialog. It must still
        // select area 1 and string 125.
        QMouseEvent move(QEvent::MouseMove, QPointF(4, 4), QPointF(list->mapToGlobal(QPoint(4, 4))), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list, &move);
        EXPECT_EQ(Text(d, id::kHelp), LangText(125));
        EXPECT_EQ(d.LastHelp(), 1);
        // Help handling must not swallow the click: the popup must still open. It is hidden again
        // so the Cancel press reaches the dialog.
        ui::testing::Click(d.GetDlgItem(id::kColourList));
        auto* box = qobject_cast<QComboBox*>(list);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(ui::testing::ProcessEventsUntil([&] { return box->view()->isVisible(); }));
        box->hidePopup();
        Press(d, id::kCancel);
    });
}

TEST_F(HelpTest, AMissingTextKeepsTheArea) {
    AdvancedDlgParam p = Filled();
    Run(p, [](CAdvancedDlg& d) {
        d.GetDlgItem(id::kHelp).SetWindowText(u"before");
        // The lookup for area 2 finds no string in this language, so the help text must stay as it
        // was.
        qz::res::ThisModule().setLanguage(1050);  // no tables in this language
        const advdlg::HelpRect r = d.HelpRects()[2];
        MoveTo(d, r.left + 1, r.top + 1);
        EXPECT_EQ(Text(d, id::kHelp), u"before");
        // The language is restored before Cancel, so everything after this point looks up strings
        // in the usual tables.
        qz::res::ThisModule().setLanguage(1033);
        Press(d, id::kCancel);
    });
}

int g_olderMoves = 0;
ui::HHOOK g_older = nullptr;
// An earlier hook on this thread. It counts the mouse moves it sees and passes each one down the
// chain.
ui::LRESULT OlderHook(int code, ui::WPARAM w, ui::LPARAM l) {
    if (w == ui::WM_MOUSEMOVE) ++g_olderMoves;
    return ui::CallNextHookEx(g_older, code, w, l);
}

TEST_F(HelpTest, TheHookLivesWithTheDialogAndOlderHooksStay) {
    g_older = ui::SetWindowsHookExW(ui::WH_MOUSE, &OlderHook, nullptr, ui::GetCurrentThreadId());
    ASSERT_NE(g_older, nullptr);
    AdvancedDlgParam p = Filled();
    ui::HWND during = nullptr;
    Run(p, [&](CAdvancedDlg& d) {
        // While the dialog runs, hoverhelp targets the dialog's own window.
        during = hoverhelp::Target();
        EXPECT_EQ(during, ui::HwndOf(d));
        // A move over a control reaches the dialog through its hook.
        const advdlg::HelpRect r = d.HelpRects()[18];  // 1088
        QWidget* box = d.GetDlgItem(id::kUniDirectional).widget();
        ui::Point at{box->mapToGlobal(QPoint(2, 2)).x(), box->mapToGlobal(QPoint(2, 2)).y()};
        // The move goes through the thread's mouse hooks, aimed at the uni-directional box, rather
        // than being sent to the dialog directly.
        ui::RunMouseHooks(ui::WM_MOUSEMOVE, ui::HwndOf(d.GetDlgItem(id::kUniDirectional)), at);
        ui::testing::ProcessEventsUntil([&] { return Text(d, id::kHelp) == LangText(142); });
        EXPECT_EQ(Text(d, id::kHelp), LangText(142));
        // Rectangle 18, built from 1088, is not empty, so a point inside the box can select it.
        EXPECT_LT(r.left, r.right);
        Press(d, id::kCancel);
    });
    EXPECT_NE(during, nullptr);
    // After the run the target is cleared. A later move still reaches the older hook exactly once,
    // so the dialog removed only its own hook.
    EXPECT_EQ(hoverhelp::Target(), nullptr);
    const int before = g_olderMoves;
    ui::RunMouseHooks(ui::WM_MOUSEMOVE, nullptr, ui::Point{1, 1});
    EXPECT_EQ(g_olderMoves, before + 1);
    EXPECT_TRUE(ui::UnhookWindowsHookEx(g_older));
}

}  // namespace
}  // namespace advtest

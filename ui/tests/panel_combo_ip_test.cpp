// Child dialogs with their own scroll bar, sorted combos with item data and
// prefix search, and the IP-address control (template 216, panel 217).
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "platform/resources.h"
#include "ui/ui.h"
#include "ui_testing/ui_testing.h"

namespace {

using ui::testing::ProcessEventsUntil;

// Template 216 with its notifications recorded.
class ControlsDialog : public ui::Dialog {
public:
    // The constructor counts EN_CHANGE notifications from control 1102, which the IP-address tests
    // wrap. The tests reset ipChanges before each count.
    ControlsDialog() : Dialog(qz::res::ThisModule(), 216) {
        OnCommand(1102, ui::EN_CHANGE, [this] { ++ipChanges; });
    }
    int ipChanges = 0;
};

// Panel 217: records its WM_VSCROLL, which its bar sends with lParam 0.
class Panel : public ui::Dialog {
public:
    Panel() : Dialog(qz::res::ThisModule(), 217) {
        // Only the low word of wParam, the scroll code, is kept, together with lParam.
        OnMessage(ui::WM_VSCROLL, [this](ui::WPARAM w, ui::LPARAM l) {
            scrolls.emplace_back(ui::LoWord(w), l);
            return 0;
        });
    }
    std::vector<std::pair<ui::UINT, ui::LPARAM>> scrolls;
};

// Runs `body` inside the dialog's modal loop, then ends it.
void RunModal(ui::Dialog& d, std::function<void()> body) {
    // The lambda captures `d` by reference, so `d` must outlive DoModal. After the body runs,
    // EndDialog lets DoModal return, and its result is ignored.
    ui::testing::WhenModal([&d, body = std::move(body)](ui::Dialog&) {
        body();
        d.EndDialog(ui::IDOK);
    });
    d.DoModal();
}

TEST(ChildDialog, ScrollsItsChildrenByItsOwnBarWhichWaitsForItsHandler) {
    ControlsDialog d;
    Panel panel;
    RunModal(d, [&] {
        ASSERT_TRUE(panel.CreateChild(d));
        ui::Rect frame = d.GetDlgItem(1109).GetWindowRect();
        // The frame of control 1109 is turned into d's client coordinates, so the panel is placed
        // over that control with a height of 40.
        d.ScreenToClient(frame);
        panel.MoveWindow(frame.left, frame.top, frame.Width(), 40);
        EXPECT_EQ(panel.GetParent(), d);
        // The panel's client rect starts at 0,0 and has the size passed to MoveWindow.
        EXPECT_EQ(panel.GetClientRect(), (ui::Rect{0, 0, frame.Width(), 40}));

        ui::ScrollInfo info;
        EXPECT_FALSE(panel.GetScrollInfo(ui::SB_VERT, info)) << "no bar before SetScrollInfo";
        info.fMask = ui::SIF_ALL;
        info.nMin = 0;
        info.nMax = 100;
        // The range 0..100 spans 101 units, which is more than the 40-unit page, so the bar has to
        // be shown.
        info.nPage = 40;
        info.nPos = 0;
        panel.SetScrollInfo(ui::SB_VERT, info);
        ui::ScrollInfo read;
        ASSERT_TRUE(panel.GetScrollInfo(ui::SB_VERT, read));
        // nPage is unsigned, hence 40u.
        EXPECT_EQ(std::tuple(read.nMin, read.nMax, read.nPage, read.nPos), std::tuple(0, 100, 40u, 0));

        auto* bar = panel.widget()->findChild<QScrollBar*>();
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible());
        // QRect::right() includes its last pixel, so the bar's right edge is one less than the
        // panel's right edge, which is exclusive.
        EXPECT_EQ(bar->geometry().right(), panel.GetClientRect().right - 1);

        const ui::Wnd button = panel.GetDlgItem(1202);
        const int top = button.widget()->geometry().top();
        // Scrolling by −30 moves the child controls up by 30 pixels while the bar keeps its place.
        panel.ScrollWindow(0, -30);
        EXPECT_EQ(button.widget()->geometry().top(), top - 30);
        EXPECT_EQ(bar->geometry().top(), 0) << "the bar stays";

        // One step on the bar sends exactly one WM_VSCROLL with SB_LINEDOWN and lParam 0, but the
        // position does not change until code calls SetScrollPos.
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        ASSERT_EQ(panel.scrolls.size(), 1u);
        EXPECT_EQ(panel.scrolls[0], (std::pair<ui::UINT, ui::LPARAM>{ui::SB_LINEDOWN, 0}));
        EXPECT_EQ(panel.GetScrollPos(ui::SB_VERT), 0) << "the handler moves it, not the bar";
        // SetScrollPos returns the previous position, which is 0 here.
        EXPECT_EQ(panel.SetScrollPos(ui::SB_VERT, 30), 0);
        EXPECT_EQ(panel.GetScrollPos(ui::SB_VERT), 30);

        // A range that fits its page hides the bar.
        info.nMax = 30;
        // A range of 0..30 spans 31 units, which fits inside the 40-unit page, so the bar is
        // hidden.
        panel.SetScrollInfo(ui::SB_VERT, info);
        EXPECT_FALSE(bar->isVisible());
    });
    // Ending the modal dialog also destroyed the panel's window.
    EXPECT_TRUE(panel.IsNull()) << "the child went with its parent";
}

TEST(ComboBox, SortedInsertionItemDataAndPrefixSearch) {
    ControlsDialog d;
    RunModal(d, [&] {
        ui::ComboBox sorted(d.GetDlgItem(1100).widget());
        std::vector<int> at;
        for (const char16_t* text : {u"b", u"A", u"c", u"a"}) at.push_back(sorted.AddString(text));
        // Trace of the sorted inserts: "b" goes to 0, "A" goes in front of it at 0, "c" goes after
        // both at 2, and "a" lands at 1, between "A" and "b".
        EXPECT_EQ(at, (std::vector<int>{0, 0, 2, 1}));
        EXPECT_EQ(sorted.GetLBText(0), u"A");
        EXPECT_EQ(sorted.GetLBText(1), u"a");
        EXPECT_EQ(sorted.GetCurSel(), -1) << "adding never selects";
        // There are 5 entries by now, so appending gives index 4. Index 9 is past the end, so that
        // insert returns −1.
        EXPECT_EQ(sorted.InsertString(-1, u"0 last"), 4) << "InsertString(-1) appends, sorted or not";
        EXPECT_EQ(sorted.InsertString(9, u"x"), -1);

        EXPECT_TRUE(sorted.SetItemData(2, 0x40000100));
        EXPECT_EQ(sorted.GetItemData(2), 0x40000100);
        // An entry with no data set reads 0, and an index with no entry reads −1. A negative index
        // cannot take data.
        EXPECT_EQ(sorted.GetItemData(3), 0) << "no data set";
        EXPECT_EQ(sorted.GetItemData(7), -1) << "no such entry";
        EXPECT_FALSE(sorted.SetItemData(-1, 1));

        ui::ComboBox list(d.GetDlgItem(1101).widget());
        // The list is unsorted, so entry i holds the text of i + 1, and "10" is at index 9.
        for (int i = 1; i <= 17; ++i) {
            const std::string text = std::to_string(i);
            list.InsertString(-1, std::u16string(text.begin(), text.end()));
        }
        ASSERT_EQ(list.GetLBText(9), u"10");
        list.SetCurSel(4);
        // FindString searches from the entry after `start` and wraps around. From 0, prefix "1"
        // skips "1" itself and finds "10" at 9. From 9 it finds "11" at 10. From 16 it wraps to 0.
        // Start −1 searches from the top. An empty prefix matches the next entry, so start 3 gives
        // 4.
        const std::vector<std::tuple<int, std::u16string, int>> searches = {
            {0, u"1", 9}, {0, u"2", 1}, {-1, u"1", 0}, {9, u"1", 10}, {16, u"1", 0}, {0, u"x", -1}, {3, u"", 4},
        };
        for (const auto& [start, prefix, expected] : searches) {
            SCOPED_TRACE(testing::Message() << start << " '" << std::string(prefix.begin(), prefix.end()) << "'");
            EXPECT_EQ(list.FindString(start, prefix), expected);
        }
        // SelectString selects the match and returns its index. When it finds nothing it returns
        // −1 and leaves the current selection alone.
        EXPECT_EQ(list.SelectString(0, u"1"), 9);
        EXPECT_EQ(list.GetCurSel(), 9);
        EXPECT_EQ(list.SelectString(0, u"x"), -1);
        EXPECT_EQ(list.GetCurSel(), 9) << "the selection is kept";
    });
}

TEST(IPAddress, TypedFieldsDotsClampingAndSetAddress) {
    ControlsDialog d;
    RunModal(d, [&] {
        ui::IPAddressCtrl ip(d.GetDlgItem(1102).widget());
        std::uint32_t address = 1;
        EXPECT_TRUE(ip.IsBlank());
        // GetAddress returns how many fields are filled, 0 for a blank control, and still writes 0
        // over the 1 stored earlier.
        EXPECT_EQ(ip.GetAddress(address), 0);
        EXPECT_EQ(address, 0u);

        ip.SetFieldFocus(0);
        d.ipChanges = 0;
        ui::testing::TypeText(ip, u"10.0.0.1");
        EXPECT_EQ(ip.GetAddress(address), 4);
        EXPECT_EQ(address, 0x0A000001u);
        EXPECT_EQ(d.ipChanges, 5) << "one EN_CHANGE per typed digit";

        ip.ClearAddress();
        ip.SetFieldFocus(0);
        ui::testing::TypeText(ip, u"300");
        ui::testing::KeyClick(ip, ui::VK_TAB);
        // Only the first field is filled, and 300 has been clamped to 255 (0xFF), so the count is
        // 1 and the value is 0xFF000000.
        EXPECT_EQ(ip.GetAddress(address), 1);
        EXPECT_EQ(address, 0xFF000000u) << "300 becomes 255 when its field is left";

        ip.ClearAddress();
        ip.SetFieldFocus(0);
        ui::testing::TypeText(ip, u"1.x2");
        EXPECT_EQ(ip.GetAddress(address), 2);
        // With "x" dropped, the fields are 1 and 2, so two fields count and the value is
        // 0x01020000.
        EXPECT_EQ(address, 0x01020000u) << "letters are not typed";

        d.ipChanges = 0;
        // Setting the whole address raises a single EN_CHANGE. 0xC0A800FE splits byte by byte into
        // 192, 168, 0, 254.
        ip.SetAddress(0xC0A800FE);
        EXPECT_EQ(d.ipChanges, 1);
        const auto fields = ip.widget()->findChildren<QLineEdit*>();
        ASSERT_EQ(fields.size(), 4);
        EXPECT_EQ((std::vector<QString>{fields[0]->text(), fields[1]->text(), fields[2]->text(), fields[3]->text()}),
                  (std::vector<QString>{"192", "168", "0", "254"}));

        // Over an address already there, a dot after a third digit does not
        // skip the field the digit moved to.
        struct Retyped {
            std::u16string typed;
            std::uint32_t address;
        };
        for (const Retyped& c : {Retyped{u"192.168.0.10", 0xC0A8000Au}, Retyped{u"10.1.200.3", 0x0A01C803u}}) {
            ip.SetAddress(0xC0A800FE);
            ip.SetFieldFocus(0);
            ui::testing::TypeText(ip, c.typed);
            EXPECT_EQ(ip.GetAddress(address), 4);
            EXPECT_EQ(address, c.address) << std::string(c.typed.begin(), c.typed.end());
        }

        std::uint32_t exchanged = 0x0A0B0C0D;
        // A DataExchange built with false loads the variable into control 1102, and one built with
        // true saves the control into the variable, so the value comes back unchanged.
        ui::DataExchange load(d, false);
        ui::DDX_IPAddress(load, 1102, exchanged);
        ui::DataExchange save(d, true);
        std::uint32_t back = 0;
        ui::DDX_IPAddress(save, 1102, back);
        EXPECT_EQ(back, 0x0A0B0C0Du);
    });
}

// Typing with the focus going away and back at each '|' (to the edit beside
// and back to the control, which selects its current field). What was typed
// into a field before the round trip still ends at a dot; a field the control
// only moved into, or whose text was set, does not; a digit replaces the
// selected field; an address typed over another fills the four fields.
TEST(IPAddress, TypedFieldsOutlastAFocusRoundTrip) {
    struct Case {
        std::uint32_t start;  // 0: blank
        std::u16string typed;
        std::uint32_t address;
    };
    const Case cases[] = {
        {0, u"10|.1.2.3", 0x0A010203u},
        {0, u"10.|1.2.3", 0x0A010203u},
        {0, u"10.1|.2|.3", 0x0A010203u},
        {0, u"10|5.1.2.3", 0x05010203u},
        {0xC0A800FEu, u"|192.168.0.10", 0xC0A8000Au},
        {0xC0A800FEu, u"192|.168.0.10", 0xC0A8000Au},
        {0xC0A800FEu, u"10.1.200|.3", 0x0A01C803u},
        {0xC0A800FEu, u"19|2.168.0.10", 0x02A8000Au},
        {0xC0A800FEu, u"|.1", 0x01A800FEu},
    };
    ControlsDialog d;
    RunModal(d, [&] {
        // Focus events need the window to be the active one.
        ASSERT_TRUE(ProcessEventsUntil([&d] { return d.widget()->isActiveWindow(); }));
        ui::IPAddressCtrl ip(d.GetDlgItem(1102).widget());
        ui::Wnd beside = d.GetDlgItem(1103);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
            if (c.start == 0) {
                ip.ClearAddress();
            } else {
                ip.SetAddress(c.start);
            }
            ip.SetFieldFocus(0);
            std::u16string_view rest = c.typed;
            // The typed text is split at each '|'. Each piece is typed, then the focus goes to
            // control 1103 and back, and the rest follows. When no '|' is left, the last piece is
            // typed and the loop ends.
            while (!rest.empty()) {
                const std::size_t bar = rest.find(u'|');
                ui::testing::TypeText(ip, rest.substr(0, bar));
                if (bar == std::u16string_view::npos) break;
                // The ASSERTs stop this case if the focus does not actually move, which would
                // otherwise make the round trip prove nothing.
                beside.SetFocus();
                ASSERT_TRUE(beside.widget()->hasFocus());
                ip.SetFocus();
                ASSERT_TRUE(ip.widget()->hasFocus());
                rest.remove_prefix(bar + 1);
            }
            std::uint32_t address = 0;
            EXPECT_EQ(ip.GetAddress(address), 4);
            // One trace: "10|5" leaves field 0 selected after the round trip, so "5" replaces "10"
            // and the address starts with 0x05. In "|.1", the dot does not leave the field that
            // was merely moved into, so "1" replaces 192.
            EXPECT_EQ(address, c.address);
        }
    });
}

}  // namespace

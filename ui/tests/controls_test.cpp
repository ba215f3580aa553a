// Control behaviour: trackbar keys, scroll bars that only the handler moves,
// choices that notify only when the user makes them, the report list.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>

#include "test_dialogs.h"
#include "ui_testing/ui_testing.h"

namespace {

using ui::testing::KeyClick;
using ui::testing::WhenModal;
using uitest::ControlsDialog;
using uitest::Notification;

// One trackbar key case: the position before the key, the key, the position after it and the
// expected notification code.
struct KeyCase {
    int from;
    ui::UINT vk;
    int to;
    ui::UINT code;
};

TEST(Trackbar, KeysMoveAsOnWindowsAndNotifyOncePerKey) {
    // The zoom trackbar 0..10 (zoom = (pos + 2) * 50): page a fifth of the range.
    const KeyCase cases[] = {
        {0, ui::VK_RIGHT, 1, ui::TB_LINEDOWN},  {1, ui::VK_DOWN, 2, ui::TB_LINEDOWN},
        {2, ui::VK_LEFT, 1, ui::TB_LINEUP},     {1, ui::VK_UP, 0, ui::TB_LINEUP},
        {0, ui::VK_UP, 0, ui::TB_LINEUP},       {0, ui::VK_NEXT, 2, ui::TB_PAGEDOWN},
        {10, ui::VK_PRIOR, 8, ui::TB_PAGEUP},   {10, ui::VK_NEXT, 10, ui::TB_PAGEDOWN},
        {3, ui::VK_END, 10, ui::TB_BOTTOM},     {7, ui::VK_HOME, 0, ui::TB_TOP},
    };
    ControlsDialog dlg;
    ui::SliderCtrl zoom;
    WhenModal([&](ui::Dialog& d) {
        zoom.Attach(d.GetDlgItem(50).widget());
        zoom.SetRange(0, 10);
        // A range of 10 gives a page of 2, a fifth of it, so Page Down from 0 lands on 2 and Page
        // Up from 10 lands on 8.
        EXPECT_EQ(zoom.GetPageSize(), 2);
        // Each case starts from its own position with an empty record, so exactly one notification
        // per key is checked. This holds even where the key cannot move the thumb, as with Up at 0
        // or Page Down at 10.
        for (const auto& c : cases) {
            zoom.SetPos(c.from);
            dlg.seen.clear();
            KeyClick(zoom, c.vk);
            EXPECT_EQ(zoom.GetPos(), c.to) << c.from << " key " << c.vk;
            ASSERT_EQ(dlg.seen.size(), 1u) << c.from << " key " << c.vk;
            // The notification carries WM_HSCROLL, control 50, the key's code and the new
            // position.
            EXPECT_EQ(dlg.seen[0], (Notification{ui::WM_HSCROLL, 50, c.code, c.to}));
        }
        dlg.seen.clear();
        zoom.SetPos(4);  // setting the position notifies nothing
        EXPECT_TRUE(dlg.seen.empty());
        d.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
}

// The viewer's horizontal scroll handler: line = page / 16, page moves,
// thumb codes take the position, other codes change nothing.
void Scroll(ui::ScrollBar& bar, ui::UINT code, int pos) {
    ui::ScrollInfo info;
    bar.GetScrollInfo(info);
    const int page = static_cast<int>(info.nPage);
    int p = info.nPos;
    switch (code) {
        // A line is a sixteenth of the page, so a page of 2400 moves 150. Line up and page up
        // clamp to the minimum, and line down clamps to the maximum.
        case ui::SB_LINEUP: p = std::max(info.nMin, p - page / 16); break;
        case ui::SB_LINEDOWN: p = std::min(info.nMax, p + page / 16); break;
        case ui::SB_PAGEUP: p = std::max(info.nMin, p - page); break;
        // Page down has no bound here; SetScrollPos clamps it, so 2400 plus a page stays at 2400.
        case ui::SB_PAGEDOWN: p += page; break;
        case ui::SB_THUMBPOSITION:
        case ui::SB_THUMBTRACK: p = pos; break;
        // Codes such as SB_ENDSCROLL leave the bar where it is.
        default: return;
    }
    bar.SetScrollPos(p);
}

TEST(ScrollBar, OnlyTheHandlerMovesItAndPositionsAreClamped) {
    struct Case {
        int from;
        ui::UINT code;
        int pos;
        int to;
    };
    // Wp 4800 at zoom 200: range 0..4799, page 2400, last position 2400.
    const Case cases[] = {
        {0, ui::SB_LINEDOWN, 0, 150},      {0, ui::SB_PAGEDOWN, 0, 2400},  {2400, ui::SB_PAGEDOWN, 0, 2400},
        {0, ui::SB_LINEUP, 0, 0},          {0, ui::SB_THUMBTRACK, 1000, 1000},
        {1000, ui::SB_ENDSCROLL, 0, 1000},
    };
    ControlsDialog dlg;
    ui::ScrollBar bar;
    // Only the notices of control 40 reach Scroll, which moves the bar as the viewer's handler
    // does.
    dlg.onScroll = [&](int id, ui::UINT code, int pos) {
        if (id == 40) Scroll(bar, code, pos);
    };
    WhenModal([&](ui::Dialog& d) {
        bar.Attach(d.GetDlgItem(40).widget());
        bar.SetScrollInfo(ui::ScrollInfo{ui::SIF_ALL, 0, 4799, 2400, 0, 0});
        // The limit is max minus page plus one: 4799 - 2400 + 1 = 2400.
        EXPECT_EQ(bar.GetScrollLimit(), 2400);
        for (const auto& c : cases) {
            bar.SetScrollPos(c.from);
            // The code goes in the low word and the thumb position in the high word. The dialog
            // passes them to onScroll.
            d.SendMessage(ui::WM_HSCROLL, ui::MakeWParam(c.code, static_cast<unsigned>(c.pos)), 40);
            EXPECT_EQ(bar.GetScrollPos(), c.to) << c.from << " code " << c.code;
        }
        // SetScrollInfo clamps to [min, max - page + 1].
        bar.SetScrollPos(9000);
        EXPECT_EQ(bar.GetScrollPos(), 2400);
        bar.SetScrollPos(-5);
        // A position below the minimum clamps to 0, which is where the page step below starts.
        EXPECT_EQ(bar.GetScrollPos(), 0);

        // A user's click on the bar: without a handler it would stay; the
        // handler moves it a page.
        auto* q = qobject_cast<QScrollBar*>(bar.widget());
        dlg.seen.clear();
        // A page step stands for the user's click: it sends one SB_PAGEDOWN notice, and the
        // handler moves the bar from 0 to 2400.
        q->triggerAction(QAbstractSlider::SliderPageStepAdd);
        EXPECT_EQ(bar.GetScrollPos(), 2400);
        ASSERT_EQ(dlg.seen.size(), 1u);
        EXPECT_EQ(dlg.seen[0].code, ui::SB_PAGEDOWN);
        dlg.onScroll = nullptr;
        // With no handler the line-up notice is still sent, but the position stays at 2400.
        q->triggerAction(QAbstractSlider::SliderSingleStepSub);
        EXPECT_EQ(bar.GetScrollPos(), 2400) << "a bar never moves by itself";
        EXPECT_EQ(dlg.seen.back().code, ui::SB_LINEUP);
        d.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
}

TEST(ScrollBar, DraggingTheThumbTracksThenEnds) {
    ControlsDialog dlg;
    WhenModal([&](ui::Dialog& d) {
        ui::ScrollBar bar(d.GetDlgItem(40).widget());
        bar.SetScrollInfo(ui::ScrollInfo{ui::SIF_ALL, 0, 4799, 2400, 0, 0});
        QWidget* w = bar.widget();
        // The thumb fills the left half of the groove at position 0.
        const QPoint start(w->width() / 4, w->height() / 2);
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, start);
        QTest::mouseMove(w, start + QPoint(30, 0));
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, start + QPoint(30, 0));
        // A drag notifies SB_THUMBTRACK first, SB_THUMBPOSITION second to last and SB_ENDSCROLL
        // last.
        ASSERT_GE(dlg.seen.size(), 3u);
        EXPECT_EQ(dlg.seen.front().code, ui::SB_THUMBTRACK);
        EXPECT_GT(dlg.seen.front().pos, 0);
        const Notification& position = dlg.seen[dlg.seen.size() - 2];
        EXPECT_EQ(position.code, ui::SB_THUMBPOSITION);
        EXPECT_EQ(position.pos, dlg.seen.front().pos);
        EXPECT_EQ(dlg.seen.back().code, ui::SB_ENDSCROLL);
        EXPECT_EQ(bar.GetScrollPos(), 0) << "no handler set a position";
        d.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
}

TEST(Choices, SetCurSelIsSilentAUsersChoiceNotifies) {
    ControlsDialog dlg;
    WhenModal([&](ui::Dialog& d) {
        ui::ComboBox combo(d.GetDlgItem(30).widget());
        ui::ListBox list(d.GetDlgItem(70).widget());
        for (const char16_t* text : {u"1  W", u"2  CMYK", u"Total"}) {
            combo.AddString(text);
            list.AddString(text);
        }
        EXPECT_EQ(combo.GetCurSel(), -1) << "adding selects nothing";
        EXPECT_EQ(list.GetCurSel(), -1);
        // SetCurSel returns the index it selected, and -1 for an index past the three entries.
        EXPECT_EQ(combo.SetCurSel(2), 2);
        EXPECT_EQ(list.SetCurSel(2), 2);
        EXPECT_EQ(combo.SetCurSel(5), -1);
        // After the out-of-range call, entry 2 is set again so that the edit text reads the third
        // entry.
        combo.SetCurSel(2);
        EXPECT_EQ(combo.GetLBText(1), u"2  CMYK");
        EXPECT_EQ(combo.GetWindowText(), u"Total");
        // None of the calls above sent a notification.
        EXPECT_TRUE(dlg.seen.empty());

        // The user picks entry 0 of each.
        auto* q = qobject_cast<QComboBox*>(combo.widget());
        // Emitting activated stands for the user's pick. setCurrentIndex only updates the entry
        // shown and adds no notice.
        emit q->activated(0);
        q->setCurrentIndex(0);
        auto* l = qobject_cast<QListWidget*>(list.widget());
        // The list gets a real mouse click at the centre of entry 0 on its viewport.
        QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::NoModifier, l->visualItemRect(l->item(0)).center());
        EXPECT_EQ(list.GetCurSel(), 0);
        // There is exactly one notice per control, in the order the user acted.
        ASSERT_EQ(dlg.seen.size(), 2u);
        EXPECT_EQ(dlg.seen[0], (Notification{ui::WM_COMMAND, 30, ui::CBN_SELCHANGE, 0}));
        EXPECT_EQ(dlg.seen[1], (Notification{ui::WM_COMMAND, 70, ui::LBN_SELCHANGE, 0}));
        d.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
}

TEST(ListCtrl, ReportColumnsRowsAndAutosize) {
    ControlsDialog dlg;
    WhenModal([&](ui::Dialog& d) {
        ui::ListCtrl list(d.GetDlgItem(60).widget());
        list.SetExtendedStyle(ui::LVS_EX_GRIDLINES | ui::LVS_EX_FULLROWSELECT);
        EXPECT_EQ(list.GetExtendedStyle(), ui::LVS_EX_GRIDLINES | ui::LVS_EX_FULLROWSELECT);
        EXPECT_EQ(list.InsertColumn(0, u"Item", ui::LVCFMT_LEFT, 100), 0);
        EXPECT_EQ(list.InsertColumn(1, u"Value", ui::LVCFMT_LEFT, 100), 1);
        EXPECT_EQ(list.GetColumnHeading(1), u"Value");
        EXPECT_EQ(list.GetColumnWidth(0), 100);
        const int row = list.InsertItem(0, u"Resolution");
        list.SetItemText(row, 1, u"12.34 cc");
        list.InsertItem(1, u"x");
        EXPECT_EQ(list.GetItemCount(), 2);
        EXPECT_EQ(list.GetItemText(0, 1), u"12.34 cc");
        // Row 5 does not exist, so setting its text fails.
        EXPECT_FALSE(list.SetItemText(5, 0, u"no such row"));
        ASSERT_TRUE(list.SetColumnWidth(0, ui::LVSCW_AUTOSIZE));
        EXPECT_LT(list.GetColumnWidth(0), 100) << "sized to its contents";
        EXPECT_GT(list.GetColumnWidth(0), 30) << "sized to its contents";
        // Column 1 fills the rest of the client width.
        const int rest = list.GetClientRect().Width() - list.GetColumnWidth(0);
        list.SetColumnWidth(1, rest);
        EXPECT_EQ(list.GetColumnWidth(1), rest);
        EXPECT_LT(list.GetClientRect().Width(), list.widget()->width()) << "the client area lies inside the frame";
        list.DeleteAllItems();
        EXPECT_EQ(list.GetItemCount(), 0);
        // Deleting every row keeps both columns.
        EXPECT_EQ(list.GetColumnCount(), 2);
        d.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
}

TEST(Wnd, GeometryTextAndLocks) {
    ControlsDialog dlg;
    WhenModal([&](ui::Dialog& d) {
        ui::Wnd label = d.GetDlgItem(20);
        // A Rect is left, top, right, bottom, so 30,40 to 130,60 is 100 by 20, which the client
        // rectangle reports from 0,0.
        label.MoveWindow(ui::Rect{30, 40, 130, 60});
        ui::Rect r = label.GetWindowRect();
        // The window rectangle is in screen coordinates; converting it to the dialog's client area
        // gives back the rectangle passed to MoveWindow.
        d.ScreenToClient(r);
        EXPECT_EQ(r, (ui::Rect{30, 40, 130, 60}));
        EXPECT_EQ(label.GetClientRect(), (ui::Rect{0, 0, 100, 20}));
        EXPECT_EQ(label.GetDlgCtrlID(), 20);
        EXPECT_EQ(label.GetParent(), d);
        label.SetWindowText(u"\u65e5\u672c\u8a9e :");
        EXPECT_EQ(label.GetWindowText(), u"\u65e5\u672c\u8a9e :");
        // ShowWindow returns true because the label was visible before the call.
        EXPECT_TRUE(label.ShowWindow(ui::SW_HIDE));
        EXPECT_FALSE(label.IsWindowVisible());
        // EnableWindow returns whether the window was disabled before the call: false while it is
        // enabled, then true after disabling it.
        EXPECT_FALSE(label.EnableWindow(false));
        EXPECT_TRUE(label.EnableWindow(true));
        d.LockWindowUpdate();
        EXPECT_TRUE(d.IsUpdateLocked());
        d.UnlockWindowUpdate();
        EXPECT_FALSE(d.IsUpdateLocked());
        d.SetWindowText(u"Title");
        EXPECT_EQ(d.GetWindowText(), u"Title");
        const ui::Icon icon = ui::LoadIcon(qz::res::ThisModule(), 301, 16);
        ASSERT_FALSE(icon.IsNull());
        d.SetIcon(icon, true);
        d.SetIcon(icon, false);
        EXPECT_TRUE(d.GetIcon(true) == icon);
        // An id with no icon resource gives a null icon.
        EXPECT_TRUE(ui::LoadIcon(qz::res::ThisModule(), 999).IsNull());
        d.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
}

}  // namespace

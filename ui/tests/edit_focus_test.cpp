// Edits (EN_CHANGE, EN_KILLFOCUS, the limit, SetSel), the lock-out of
// notifications during data exchange, typed characters through a subclassed
// edit's procedure, focus moves of the dialog's own making, radio ranges,
// the progress bar's offset and line breaks in statics (template 216, panel 217).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <climits>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "ui/hwnd.h"
#include "ui/subclass.h"
#include "ui/ui.h"
#include "ui_testing/ui_testing.h"

namespace {

using ui::testing::ProcessEventsUntil;

// kTime also names the edit that DoDataExchange ties to the `time` member, so UpdateData moves
// text only between that edit and `time`.
constexpr int kTime = 1103;  // edit
constexpr int kName = 1104;  // edit

// Template 216 writing the notifications of its two edits into a journal
// ("1103 change", "1104 kill") and the key-downs it pre-translates ("pre 41").
class EditDialog : public ui::Dialog {
public:
    EditDialog() : Dialog(qz::res::ThisModule(), 216) {
        for (int id : {kTime, kName}) {
            // Each edit's journal entry is written before onChange runs, so an entry caused by
            // work inside onChange lands after the one that started it.
            OnCommand(id, ui::EN_CHANGE, [this, id] {
                journal.push_back(std::to_string(id) + " change");
                if (onChange) onChange(id);
            });
            OnCommand(id, ui::EN_KILLFOCUS, [this, id] { journal.push_back(std::to_string(id) + " kill"); });
        }
    }

    std::vector<std::string> journal;
    // Empty unless a test sets it; when set, it is called with the edit's id after each change
    // entry.
    std::function<void(int)> onChange;
    std::u16string time;  // exchanged with edit 1103

    ui::Edit Item(int id) const { return ui::Edit(GetDlgItem(id).widget()); }
    // Counts exact matches only: typing "0800" into 1103 gives four "1103 change" entries, so
    // Count("1103 change") is 4.
    std::size_t Count(const std::string& entry) const {
        return static_cast<std::size_t>(std::count(journal.begin(), journal.end(), entry));
    }

protected:
    // Records each key-down's virtual-key code in hex, so the A key (0x41) gives "pre 41".
    // Returning false lets every message go on to the control, which is why "down 41" follows it.
    bool PreTranslateMessage(ui::UINT message, ui::WPARAM wParam, ui::LPARAM) override {
        if (message == ui::WM_KEYDOWN) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(wParam));
            keys.push_back(std::string("pre ") + hex);
        }
        return false;
    }
    void DoDataExchange(ui::DataExchange& dx) override { ui::DDX_Text(dx, kTime, time); }

public:
    // FilterProc appends to this same vector through g_procJournal, so the dialog's and the edit
    // procedure's entries interleave in the order the messages arrive.
    std::vector<std::string> keys;  // shared with the subclass procedure below
};

// Queues body to run once the dialog is modal, then ends it with IDOK; DoModal returns only after
// that, so every check runs inside the live dialog.
void RunEdits(EditDialog& d, std::function<void()> body) {
    ui::testing::WhenModal([&d, body = std::move(body)](ui::Dialog&) {
        // Focus events need the window to be the active one.
        ASSERT_TRUE(ProcessEventsUntil([&d] { return d.widget()->isActiveWindow(); }));
        body();
        d.EndDialog(ui::IDOK);
    });
    d.DoModal();
}

TEST(Edit, ChangeNotificationsForTypedAndSetTextsNoneForTheSameText) {
    EditDialog d;
    RunEdits(d, [&] {
        ui::Edit edit = d.Item(kTime);
        edit.SetFocus();
        ui::testing::TypeText(edit, u"0800");
        EXPECT_EQ(d.Count("1103 change"), 4u);

        d.journal.clear();
        // The text goes from "0800" to "08:00", so this first set announces once.
        edit.SetWindowText(u"08:00");
        EXPECT_EQ(d.journal, (std::vector<std::string>{"1103 change"}));
        edit.SetWindowText(u"08:00");
        ui::SetWindowTextW(ui::HwndOf(edit), u"08:00");
        EXPECT_EQ(d.journal.size(), 1u) << "the same text again changes nothing";

        d.journal.clear();
        ui::testing::KeyClick(edit, ui::VK_BACK);
        ui::testing::KeyClick(edit, ui::VK_LEFT);
        // Left arrow and SetSel move only the caret or selection, so they add no entry.
        edit.SetSel(0, -1);
        EXPECT_EQ(d.journal, (std::vector<std::string>{"1103 change"})) << "only Backspace changed the text";
    });
}

// A change handler that formats the field through the members: the text it
// puts back is not announced to it again.
TEST(Edit, HandlerRewritingThroughUpdateDataIsNotReentered) {
    EditDialog d;
    int depth = 0;
    int deepest = 0;
    int calls = 0;
    // With "0800" typed, UpdateData(true) reads it into time, the substr calls make "08:00" and
    // UpdateData(false) writes it back. depth counts nesting, so deepest stays 1 only if that
    // write-back is not announced.
    d.onChange = [&](int id) {
        if (id != kTime) return;
        ++calls;
        deepest = std::max(deepest, ++depth);
        d.UpdateData(true);
        // Only a four-unit value is rewritten; "08:00" has five units and is left alone, so the
        // formatting cannot repeat on its own result.
        if (d.time.size() == 4) d.time = d.time.substr(0, 2) + u":" + d.time.substr(2);
        d.UpdateData(false);
        --depth;
    };
    RunEdits(d, [&] {
        ui::Edit edit = d.Item(kTime);
        edit.SetFocus();
        ui::testing::TypeText(edit, u"0800");
        EXPECT_EQ(edit.GetWindowText(), u"08:00");
        EXPECT_EQ(calls, 4);
        EXPECT_EQ(deepest, 1);

        // Any exchange is silent, also one made outside a handler.
        d.time = u"12:34";
        d.UpdateData(false);
        EXPECT_EQ(edit.GetWindowText(), u"12:34");
        EXPECT_EQ(calls, 4);
        // ... while a text set otherwise is announced.
        edit.SetWindowText(u"1234");
        EXPECT_EQ(calls, 5);
        EXPECT_EQ(edit.GetWindowText(), u"12:34");
    });
}

TEST(Edit, KillFocusWheneverTheFocusLeaves) {
    EditDialog d;
    RunEdits(d, [&] {
        d.GotoDlgCtrl(d.Item(kTime));
        ASSERT_TRUE(d.Item(kTime).widget()->hasFocus());
        d.journal.clear();
        d.Item(kName).SetFocus();
        EXPECT_EQ(d.journal, (std::vector<std::string>{"1103 kill"}));
        d.NextDlgCtrl();  // to a radio button, which tells nothing when it goes
        d.GotoDlgCtrl(d.Item(kTime));
        ui::testing::KeyClick(d.Item(kTime), ui::VK_TAB);
        // One entry per departure: 1103 when SetFocus moves to 1104, 1104 when NextDlgCtrl leaves
        // it, and 1103 again when Tab leaves it.
        EXPECT_EQ(d.journal, (std::vector<std::string>{"1103 kill", "1104 kill", "1103 kill"}));
    });
}

TEST(Edit, LimitBoundsTypingAndPasting) {
    EditDialog d;
    RunEdits(d, [&] {
        ui::Edit edit = d.Item(kName);
        // With a limit of 5, a six-character paste is cut to "12345" and announced once.
        edit.SetLimitText(5);
        EXPECT_EQ(edit.GetLimitText(), 5);
        edit.SetFocus();
        QApplication::clipboard()->setText(QStringLiteral("123456"));
        d.journal.clear();
        QTest::keyClick(edit.widget(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit.GetWindowText(), u"12345");
        EXPECT_EQ(d.journal, (std::vector<std::string>{"1104 change"}));

        edit.SetWindowText(u"ab");
        // The caret sits after "ab", leaving three units of room, so the paste inserts "123" and
        // the typed "xyz" is then refused.
        edit.SetSel(2, 2);
        QTest::keyClick(edit.widget(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit.GetWindowText(), u"ab123") << "a paste is cut to what fits";
        ui::testing::TypeText(edit, u"xyz");
        EXPECT_EQ(edit.GetWindowText(), u"ab123");

        edit.SetLimitText(0);
        ui::testing::TypeText(edit, u"xyz");
        EXPECT_EQ(edit.GetWindowText(), u"ab123xyz") << "0 lifts the limit";
    });
}

TEST(Edit, SetSelSelectsWithTheCaretAtItsEndInView) {
    EditDialog d;
    RunEdits(d, [&] {
        ui::Edit edit = d.Item(kName);
        edit.SetWindowText(u"abcdef");
        struct Case {
            int start, end;
            int selStart, selEnd, caret;
        };
        // Fields are SetSel's start and end, then the expected selection and caret in "abcdef".
        // Reversed bounds are ordered with the caret at the start (4,2 gives 2..4, caret 2), and
        // an end past the text is clamped to 6. A start of -1 leaves the empty selection at 5 that
        // the case before set.
        for (const Case c : {Case{0, -1, 0, 6, 6}, Case{2, 4, 2, 4, 4}, Case{4, 2, 2, 4, 2}, Case{3, 99, 3, 6, 6},
                             Case{5, 5, 5, 5, 5}, Case{-1, 3, 5, 5, 5}}) {
            edit.SetSel(c.start, c.end);
            // -7 is a marker that GetSel must overwrite.
            int start = -7, end = -7;
            edit.GetSel(start, end);
            EXPECT_EQ(std::pair(start, end), std::pair(c.selStart, c.selEnd)) << c.start << ", " << c.end;
            EXPECT_EQ(qobject_cast<QLineEdit*>(edit.widget())->cursorPosition(), c.caret) << c.start << ", " << c.end;
        }

        // A text far wider than the edit: the caret is shown at either end.
        edit.SetWindowText(std::u16string(200, u'w'));
        QWidget* w = edit.widget();
        // Covers selecting all, the very start and unit 150 of 200. The caret rectangle's centre
        // must lie inside the widget after a repaint, so the edit has to scroll to show it.
        for (const auto& [start, end] : {std::pair(0, -1), std::pair(0, 0), std::pair(150, 150)}) {
            edit.SetSel(start, end);
            w->repaint();
            const QRect caret = w->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            EXPECT_TRUE(w->rect().contains(caret.center())) << start << " " << end;
        }
    });
}

// A subclass procedure as a host-name filter would be: drops '_', the
// non-ASCII characters and control characters other than Backspace (so
// Ctrl+V pastes nothing), and types 'x' as 'X'.
ui::WNDPROC g_editPrevious = nullptr;
// When not null, it receives one entry for each key-down, character and key-up FilterProc sees.
std::vector<std::string>* g_procJournal = nullptr;

ui::LRESULT FilterProc(ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) {
    char entry[32];
    const char* name = m == ui::WM_KEYDOWN ? "down" : m == ui::WM_CHAR ? "char" : m == ui::WM_KEYUP ? "up" : nullptr;
    if (name != nullptr && g_procJournal != nullptr) {
        std::snprintf(entry, sizeof entry, "%s %X", name, static_cast<unsigned>(w));
        g_procJournal->push_back(entry);
    }
    if (m == ui::WM_CHAR) {
        // Returning 0 without calling the previous procedure is how a character is dropped: the
        // edit never receives it.
        if (w == '_' || w > 0x7E || (w < 0x20 && w != ui::VK_BACK)) return 0;
        if (w == 'x') w = 'X';
    }
    return ui::CallWindowProcW(g_editPrevious, h, m, w, l);
}

TEST(Subclass, TypedCharactersReachTheProcedureWhichDropsOrChangesThem) {
    EditDialog d;
    RunEdits(d, [&] {
        ui::Edit edit = d.Item(kName);
        const ui::HWND h = ui::HwndOf(edit);
        // SetWindowLongPtrW returns the edit's former procedure. It is stored before any key is
        // sent because FilterProc forwards through it.
        g_editPrevious = reinterpret_cast<ui::WNDPROC>(
            ui::SetWindowLongPtrW(h, ui::GWLP_WNDPROC, reinterpret_cast<ui::LONG_PTR>(&FilterProc)));
        // Both writers now share d.keys; the pointer is reset to nullptr at the end of the body.
        g_procJournal = &d.keys;
        edit.SetFocus();

        ui::testing::TypeText(edit, u"a");
        EXPECT_EQ(d.keys, (std::vector<std::string>{"pre 41", "down 41", "char 61", "up 41"}))
            << "the dialog first, then the key, then the typed unit";
        ui::testing::TypeText(edit, u"_b");
        EXPECT_EQ(edit.GetWindowText(), u"ab");
        // 'x' arrives as 'X', U+65E5 is above 0x7E and is dropped, and 'y' passes, so "ab" becomes
        // "abXy".
        ui::testing::TypeText(edit, u"x\u65E5y");  // the CJK character comes as an input-method commit
        EXPECT_EQ(edit.GetWindowText(), u"abXy");

        d.journal.clear();
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        QTest::keyClick(edit.widget(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit.GetWindowText(), u"abXy") << "Ctrl+V types 0x16, which the procedure drops";
        // The text never changed, so no EN_CHANGE is journaled.
        EXPECT_TRUE(d.journal.empty());
        d.keys.clear();
        ui::testing::KeyClick(edit, ui::VK_BACK);
        ui::testing::KeyClick(edit, ui::VK_LEFT);
        EXPECT_EQ(edit.GetWindowText(), u"abX");
        EXPECT_EQ(d.keys, (std::vector<std::string>{"pre 8", "down 8", "char 8", "up 8", "pre 25", "down 25", "up 25"}))
            << "keys typing nothing give no WM_CHAR";

        // Enter stays the dialog's: no character, and the default button's
        // work is done (the template has none: IDOK ends the dialog).
        d.keys.clear();
        ui::testing::KeyClick(edit, ui::VK_RETURN);
        // The dialog sees the key-down first; the edit's procedure then gets only the key-up and
        // no character.
        EXPECT_EQ(d.keys, (std::vector<std::string>{"pre D", "up D"}));
        g_procJournal = nullptr;
    });
}

TEST(DialogFocus, NextPrevAndGotoFollowTheTabStops) {
    EditDialog d;
    // Built from template 217 and created as a child of d, its controls 1200 and 1202 join d's tab
    // order after d's own.
    struct PanelDialog : ui::Dialog {
        PanelDialog() : Dialog(qz::res::ThisModule(), 217) {}
    } panel;
    RunEdits(d, [&] {
        ASSERT_TRUE(panel.CreateChild(d));
        panel.MoveWindow(300, 20, 120, 100);
        auto focused = [&] { return ui::Wnd(d.widget()->focusWidget()).GetDlgCtrlID(); };
        d.Item(kTime).SetWindowText(u"08:00");
        d.Item(kName).SetWindowText(u"host");

        d.GotoDlgCtrl(d.Item(kTime));
        EXPECT_EQ(focused(), kTime);
        int start = 0, end = 0;
        d.Item(kTime).GetSel(start, end);
        // GotoDlgCtrl on an edit selects all its text, so "08:00" gives 0..5.
        EXPECT_EQ(std::pair(start, end), std::pair(0, 5)) << "the whole text selected";

        d.NextDlgCtrl();
        EXPECT_EQ(focused(), kName);
        d.Item(kName).GetSel(start, end);
        EXPECT_EQ(std::pair(start, end), std::pair(0, 4));
        d.NextDlgCtrl();
        EXPECT_EQ(focused(), 1106) << "a group without a checked radio: its first";
        // Checking 1107 in the 1106..1108 group makes later moves into the group land on 1107
        // instead of 1106.
        ui::CheckRadioButton(ui::HwndOf(d), 1106, 1108, 1107);
        d.PrevDlgCtrl();
        EXPECT_EQ(focused(), kName);
        d.NextDlgCtrl();
        EXPECT_EQ(focused(), 1107) << "the checked radio stands for its group";
        d.NextDlgCtrl();
        EXPECT_EQ(focused(), 1111) << "the progress bar is no stop";
        d.NextDlgCtrl();
        EXPECT_EQ(focused(), 1200) << "then the child dialog's controls";
        d.NextDlgCtrl();
        EXPECT_EQ(focused(), 1202);
        d.NextDlgCtrl();
        // 1100 is the first stop. Next wraps there from 1202, and Prev wraps from 1100 back to
        // 1202.
        EXPECT_EQ(focused(), 1100) << "round to the first";
        d.PrevDlgCtrl();
        EXPECT_EQ(focused(), 1202);

        // The panel's own moves stay among its controls.
        panel.NextDlgCtrl();
        EXPECT_EQ(focused(), 1200);
        panel.PrevDlgCtrl();
        EXPECT_EQ(focused(), 1202);

        // Hidden and disabled controls are passed over.
        d.Item(kName).EnableWindow(false);
        d.GetDlgItem(1111).ShowWindow(ui::SW_HIDE);
        d.GotoDlgCtrl(d.Item(kTime));
        d.NextDlgCtrl();
        EXPECT_EQ(focused(), 1107);
        d.NextDlgCtrl();
        EXPECT_EQ(focused(), 1200);
    });
}

TEST(Buttons, CheckedRadioOfARange) {
    EditDialog d;
    RunEdits(d, [&] {
        // The range is inclusive and 0 means none checked: 1108 lies outside 1106..1107, so that
        // query gives 0.
        EXPECT_EQ(d.GetCheckedRadioButton(1106, 1108), 0);
        ui::CheckRadioButton(ui::HwndOf(d), 1106, 1108, 1108);
        EXPECT_EQ(d.GetCheckedRadioButton(1106, 1108), 1108);
        EXPECT_EQ(d.GetCheckedRadioButton(1106, 1107), 0);
        EXPECT_EQ(d.GetCheckedRadioButton(1100, 1200), 1108) << "ids of other controls count as unchecked";
    });
}

TEST(ProgressCtrl, OffsetMovesWithinTheRangeAndNeverWraps) {
    EditDialog d;
    RunEdits(d, [&] {
        ui::ProgressCtrl bar(d.GetDlgItem(1110).widget());
        bar.SetRange(0, 42001);
        bar.SetPos(42000);
        // OffsetPos returns the position before the move. The first call returns 42000 and moves
        // to 42001; the second returns 42001 and stays there.
        EXPECT_EQ(bar.OffsetPos(1), 42000);
        EXPECT_EQ(bar.OffsetPos(1), 42001);
        EXPECT_EQ(bar.GetPos(), 42001) << "held at the maximum";
        // Offsets of INT_MAX and INT_MIN are clamped to the range ends, not added with overflow.
        EXPECT_EQ(bar.OffsetPos(INT_MAX), 42001);
        EXPECT_EQ(bar.GetPos(), 42001);
        bar.OffsetPos(INT_MIN);
        EXPECT_EQ(bar.GetPos(), 0);
        bar.OffsetPos(-5);
        EXPECT_EQ(bar.GetPos(), 0);
    });
}

TEST(Static, CarriageReturnLineFeedIsOneLineBreak) {
    EditDialog d;
    RunEdits(d, [&] {
        ui::Wnd text = d.GetDlgItem(1105);
        auto* label = qobject_cast<QLabel*>(text.widget());
        // Three lines tall, so both lines of "one\ntwo" fit in every image.
        label->resize(label->width(), 3 * label->fontMetrics().height());
        auto picture = [&](std::u16string_view s) {
            text.SetWindowText(s);
            return label->grab().toImage();
        };
        // Right and centred lines would show a carriage return drawn as a blank.
        for (const Qt::Alignment align : {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight}) {
            for (const bool wrap : {false, true}) {
                label->setAlignment(align | Qt::AlignTop);
                label->setWordWrap(wrap);
                const QImage lineFeed = picture(u"one\ntwo");
                // "one\r\ntwo" must draw exactly like "one\ntwo", while "one two" must differ,
                // which shows the images really contain the break.
                EXPECT_EQ(picture(u"one\r\ntwo"), lineFeed) << align << " " << wrap;
                EXPECT_NE(picture(u"one two"), lineFeed);
            }
        }
        text.SetWindowText(u"one\r\ntwo");
        EXPECT_EQ(text.GetWindowText(), u"one\r\ntwo") << "reads back as set";
    });
}

}  // namespace

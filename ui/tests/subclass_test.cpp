// Subclassed controls: SetWindowLongPtrW(GWLP_WNDPROC) hands a control's
// messages to a new procedure, which passes them on with CallWindowProcW.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "platform/winerror.h"
#include "test_dialogs.h"
#include "ui/hwnd.h"
#include "ui/subclass.h"
#include "ui_testing/ui_testing.h"

namespace {

using ui::testing::WhenModal;
using uitest::ControlsDialog;
using uitest::Notification;

// One message as a subclass procedure saw it: the procedure's letter, the message, and the x and y
// unpacked from lParam. The defaulted equality lets a whole log be checked with one EXPECT_EQ.
struct Seen {
    char proc;
    ui::UINT message;
    int x;
    int y;
    friend bool operator==(const Seen&, const Seen&) = default;
};

// The procedures are plain functions with no context of their own, so their log, the procedures
// they replaced and the swallow switch live here. SetUp resets all of them so that no test
// inherits another's chain or entries.
std::vector<Seen> g_seen;
// Each holds what SetWindowLongPtrW returned when its procedure was installed, that is, the
// procedure it passes messages on to.
ui::WNDPROC g_previousA = nullptr;
ui::WNDPROC g_previousB = nullptr;
bool g_swallowButtons = false;

// Logs every message before deciding anything. WM_USER + 7 is answered with 42 and not passed on,
// so a caller can tell from the return value alone whether ProcA is installed. While
// g_swallowButtons is set, button down and up stop here with 0. Everything else goes to the
// replaced procedure.
ui::LRESULT ProcA(ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) {
    g_seen.push_back({'A', m, ui::GetXLParam(l), ui::GetYLParam(l)});
    if (m == ui::WM_USER + 7) return 42;
    if (g_swallowButtons && (m == ui::WM_LBUTTONDOWN || m == ui::WM_LBUTTONUP)) return 0;
    return ui::CallWindowProcW(g_previousA, h, m, w, l);
}

// Passes everything on. Installed over ProcA, it runs first and hands each message to ProcA.
ui::LRESULT ProcB(ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) {
    g_seen.push_back({'B', m, ui::GetXLParam(l), ui::GetYLParam(l)});
    return ui::CallWindowProcW(g_previousB, h, m, w, l);
}

ui::LONG_PTR AsLong(ui::WNDPROC p) { return reinterpret_cast<ui::LONG_PTR>(p); }

// Delivers a synthetic mouse event straight to the widget. Only a press reports the button as
// held, because a release or a move comes with no button down.
void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton) {
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

class SubclassTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        g_previousA = g_previousB = nullptr;
        g_swallowButtons = false;
    }
};

// Subclasses combo box 30 and checks installation, pass-through, direct sends and restoring.
TEST_F(SubclassTest, ProcedureSeesMovesAndPassesThemOn) {
    ControlsDialog dlg;
    WhenModal([&](ui::Dialog& d) {
        const ui::HWND combo = ui::HwndOf(d.GetDlgItem(30));
        // The control's own procedure is kept so that it can be checked against the installer's
        // return value and put back at the end.
        const ui::LONG_PTR own = ui::GetWindowLongPtrW(combo, ui::GWLP_WNDPROC);
        ASSERT_NE(own, 0);
        g_previousA = reinterpret_cast<ui::WNDPROC>(ui::SetWindowLongPtrW(combo, ui::GWLP_WNDPROC, AsLong(&ProcA)));
        EXPECT_EQ(AsLong(g_previousA), own);
        EXPECT_EQ(ui::GetWindowLongPtrW(combo, ui::GWLP_WNDPROC), AsLong(&ProcA));

        QWidget* w = d.GetDlgItem(30).widget();
        // A move at (5, 6) must reach ProcA as exactly one WM_MOUSEMOVE, with 5 and 6 recovered
        // from lParam.
        Mouse(w, QEvent::MouseMove, QPoint(5, 6));
        EXPECT_EQ(g_seen, (std::vector<Seen>{{'A', ui::WM_MOUSEMOVE, 5, 6}}));

        // Passed on, a click still opens the list.
        auto* box = qobject_cast<QComboBox*>(w);
        // The list needs entries, or there would be no popup to show.
        box->addItem("one");
        box->addItem("two");
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        // The popup becomes visible through the event loop, not at once, so events are pumped
        // until it shows.
        EXPECT_TRUE(ui::testing::ProcessEventsUntil([&] { return box->view()->isVisible(); }));
        box->hidePopup();

        // Messages sent to the control reach the procedure.
        EXPECT_EQ(ui::SendMessageW(combo, ui::WM_USER + 7, 0, 0), 42);

        // Putting the first procedure back ends the subclassing.
        g_seen.clear();
        // Restoring returns ProcA, the procedure being replaced.
        EXPECT_EQ(ui::SetWindowLongPtrW(combo, ui::GWLP_WNDPROC, own), AsLong(&ProcA));
        Mouse(w, QEvent::MouseMove, QPoint(7, 8));
        // Without ProcA, the control's own procedure answers WM_USER + 7 with 0 rather than 42.
        EXPECT_EQ(ui::SendMessageW(combo, ui::WM_USER + 7, 0, 0), 0);
        EXPECT_TRUE(g_seen.empty());
        d.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
}

// Button 3 gets two procedures. The newer one must see each message first, and a click that ProcA
// swallows must never become a notification.
TEST_F(SubclassTest, ChainsRunNewestFirstAndASwallowedClickDoesNothing) {
    ControlsDialog dlg;
    WhenModal([&](ui::Dialog& d) {
        const ui::HWND apply = ui::HwndOf(d.GetDlgItem(3));
        g_previousA = reinterpret_cast<ui::WNDPROC>(ui::SetWindowLongPtrW(apply, ui::GWLP_WNDPROC, AsLong(&ProcA)));
        // The second install returns ProcA, so the chain runs ProcB, then ProcA, then the button's
        // own procedure.
        g_previousB = reinterpret_cast<ui::WNDPROC>(ui::SetWindowLongPtrW(apply, ui::GWLP_WNDPROC, AsLong(&ProcB)));
        EXPECT_EQ(g_previousB, &ProcA);
        QWidget* w = d.GetDlgItem(3).widget();
        const QPoint c = w->rect().center();

        Mouse(w, QEvent::MouseButtonPress, c, Qt::LeftButton);
        Mouse(w, QEvent::MouseButtonRelease, c, Qt::LeftButton);
        // Each message passes through ProcB and then ProcA before the next message arrives.
        EXPECT_EQ(g_seen, (std::vector<Seen>{{'B', ui::WM_LBUTTONDOWN, c.x(), c.y()},
                                             {'A', ui::WM_LBUTTONDOWN, c.x(), c.y()},
                                             {'B', ui::WM_LBUTTONUP, c.x(), c.y()},
                                             {'A', ui::WM_LBUTTONUP, c.x(), c.y()}}));
        // Both halves of the click reached the button, so the dialog gets exactly one BN_CLICKED.
        EXPECT_EQ(dlg.seen, (std::vector<Notification>{{ui::WM_COMMAND, 3, ui::BN_CLICKED, 0}}));

        dlg.seen.clear();
        // Now ProcA drops the press and the release. ProcB still logs them, but the button never
        // sees a click.
        g_swallowButtons = true;
        Mouse(w, QEvent::MouseButtonPress, c, Qt::LeftButton);
        Mouse(w, QEvent::MouseButtonRelease, c, Qt::LeftButton);
        EXPECT_TRUE(dlg.seen.empty());
        d.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
}

// Subclassing is refused for a window that is not a control and for a null procedure.
TEST_F(SubclassTest, OnlyControlsAndRealProceduresAreTaken) {
    ControlsDialog dlg;
    WhenModal([&](ui::Dialog& d) {
        const ui::HWND self = ui::HwndOf(d);
        // The error is cleared first so that the value read afterwards can only come from this
        // call.
        win::SetLastError(0);
        // The dialog itself is not a control: the call returns 0 and sets ERROR_INVALID_INDEX.
        EXPECT_EQ(ui::SetWindowLongPtrW(self, ui::GWLP_WNDPROC, AsLong(&ProcA)), 0);
        EXPECT_EQ(win::GetLastError(), ui::ERROR_INVALID_INDEX);
        const ui::HWND combo = ui::HwndOf(d.GetDlgItem(30));
        // A null procedure is refused, and the control keeps a non-zero procedure.
        EXPECT_EQ(ui::SetWindowLongPtrW(combo, ui::GWLP_WNDPROC, 0), 0);
        EXPECT_NE(ui::GetWindowLongPtrW(combo, ui::GWLP_WNDPROC), 0);
        // Calling through a null procedure does nothing and yields 0.
        EXPECT_EQ(ui::CallWindowProcW(nullptr, combo, ui::WM_MOUSEMOVE, 0, 0), 0);
        d.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
}

}  // namespace

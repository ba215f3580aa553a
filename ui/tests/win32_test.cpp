// HWND-style handles, per-thread mouse hooks, key state and owner-drawn lists.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <thread>

#include "platform/winerror.h"
#include "test_dialogs.h"
#include "ui/drawitem.h"
#include "ui/hooks.h"
#include "ui/hwnd.h"
#include "ui_testing/ui_testing.h"

namespace {

using ui::HWND;

// Template 200, modeless, recording the messages the tests look at.
class Probe : public ui::Dialog {
public:
    // Each message gets its own handler, and `m` is captured by value so that every lambda records
    // the message it was registered for, not the last one in the list. Returning 0 from the two
    // recorders lets `SendMessageW` report 0 for them.
    Probe() : Dialog(qz::res::ThisModule(), 200) {
        for (ui::UINT m : {ui::WM_MOUSEMOVE, ui::WM_USER + 1}) {
            OnMessage(m, [this, m](ui::WPARAM w, ui::LPARAM l) {
                seen.push_back({m, w, l});
                return 0;
            });
        }
        OnMessage(ui::WM_DRAWITEM, [this](ui::WPARAM w, ui::LPARAM l) {
            // The draw data comes by pointer in lParam and is only good during the call, so it is
            // copied into `draws` for the tests to read after `DrawListItem` returns. wParam must
            // carry the same control id as `CtlID`.
            const auto* dis = reinterpret_cast<const ui::DRAWITEMSTRUCT*>(l);
            draws.push_back(*dis);
            EXPECT_EQ(w, dis->CtlID);
            // The owner-draw test checks the fill as the first record, the text as the third and
            // the focus rectangle as the fourth, so these calls must keep this order.
            dis->hDC->FillSolidRect(dis->rcItem, ui::GetSysColor(ui::COLOR_HIGHLIGHT));
            dis->hDC->SetTextColor(ui::Rgb(1, 2, 3));
            dis->hDC->TextOut(dis->rcItem.left + 2, dis->rcItem.top, u"item");
            if (dis->itemState & ui::ODS_FOCUS) dis->hDC->DrawFocusRect(dis->rcItem);
            // This 1 is the value `DrawListItem` hands back to its caller, which the owner-draw
            // test checks.
            return 1;
        });
    }
    // One received message, kept with both parameters so tests can check what a send or post
    // carried.
    struct Seen {
        ui::UINT message;
        ui::WPARAM wParam;
        ui::LPARAM lParam;
    };
    std::vector<Seen> seen;
    std::vector<ui::DRAWITEMSTRUCT> draws;
};

// A handle stays valid while its widget lives. Once the widget is destroyed, every call on the
// handle fails quietly with zero or false and sets `ERROR_INVALID_WINDOW_HANDLE`. Handle numbers
// are not reused.
TEST(Handles, StayWhileTheWidgetLivesAndFailSafelyAfter) {
    HWND dialog = nullptr;
    HWND check = nullptr;
    {
        Probe probe;
        ASSERT_TRUE(probe.Create());
        dialog = ui::HwndOf(probe);
        check = ui::GetDlgItem(dialog, 10);
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(ui::HwndOf(probe.GetDlgItem(10)), check);
        EXPECT_EQ(ui::GetParent(check), dialog);
        EXPECT_TRUE(ui::IsChild(dialog, check));
        EXPECT_FALSE(ui::IsChild(check, dialog));
        EXPECT_EQ(ui::GetDlgCtrlID(check), 10);

        // Messages to a Dialog's handle go through its message map.
        ui::SendMessageW(dialog, ui::WM_USER + 1, 5, 6);
        ASSERT_EQ(probe.seen.size(), 1u);
        EXPECT_EQ(probe.seen[0].wParam, 5u);

        // The call returns the previous value, which is 0 for a fresh dialog; the get then reads
        // back what was stored.
        EXPECT_EQ(ui::SetWindowLongPtrW(dialog, ui::GWLP_USERDATA, 0x1234), 0);
        EXPECT_EQ(ui::GetWindowLongPtrW(dialog, ui::GWLP_USERDATA), 0x1234);
        // The error is cleared first, so the check below sees only the error this call sets for
        // the unknown index 77.
        win::SetLastError(0);
        EXPECT_EQ(ui::GetWindowLongPtrW(dialog, 77), 0);
        EXPECT_EQ(win::GetLastError(), ui::ERROR_INVALID_INDEX);
        probe.DestroyWindow();
    }
    // The same checks run for both the dialog and its child, which were destroyed together with
    // `probe`.
    for (HWND stale : {dialog, check}) {
        win::SetLastError(0);
        EXPECT_FALSE(ui::IsWindow(stale));
        // Sending to a dead handle returns 0 without running a handler and sets the last error,
        // which was cleared just above.
        EXPECT_EQ(ui::SendMessageW(stale, ui::WM_USER + 1, 0, 0), 0);
        EXPECT_EQ(win::GetLastError(), ui::ERROR_INVALID_WINDOW_HANDLE);
        EXPECT_EQ(ui::GetWindowLongPtrW(stale, ui::GWLP_USERDATA), 0);
        EXPECT_FALSE(ui::ShowWindow(stale, ui::SW_HIDE));
        EXPECT_TRUE(ui::FromHandle(stale).IsNull());
    }
    // A new widget never takes an old number.
    Probe again;
    ASSERT_TRUE(again.Create());
    EXPECT_NE(ui::HwndOf(again), dialog);
    again.DestroyWindow();
}

// Removing `WS_EX_CONTEXTHELP` through the style word reaches the Qt window flags only when
// `SWP_FRAMECHANGED` is applied. Changing window flags in Qt hides a shown widget, so the final
// check makes sure the frame change keeps the dialog visible.
TEST(Handles, ContextHelpStyleLeavesTheFrameOnFrameChanged) {
    Probe probe;
    ASSERT_TRUE(probe.Create());
    HWND h = ui::HwndOf(probe);
    // The flag is set and the widget shown before the style is read, so the extended style reports
    // the help button.
    probe.widget()->setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    probe.widget()->show();
    const auto ex = ui::GetWindowLongPtrW(h, ui::GWL_EXSTYLE);
    ASSERT_NE(ex & ui::WS_EX_CONTEXTHELP, 0);
    // The constant is cast to `LONG_PTR` before `~`, so the mask is as wide as the style value and
    // no high bits are lost.
    ui::SetWindowLongPtrW(h, ui::GWL_EXSTYLE, ex & ~static_cast<ui::LONG_PTR>(ui::WS_EX_CONTEXTHELP));
    EXPECT_TRUE(probe.widget()->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));  // not yet
    ui::SetWindowPos(h, nullptr, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_FRAMECHANGED);
    EXPECT_FALSE(probe.widget()->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_TRUE(probe.widget()->isVisible());
    probe.DestroyWindow();
}

// A post from another thread is queued. It runs only when the owning thread processes events, and
// a queued post whose window has since died is discarded.
TEST(Handles, PostFromAnotherThreadArrivesAndIsDroppedWhenTheWindowIsGone) {
    auto probe = std::make_unique<Probe>();
    ASSERT_TRUE(probe->Create());
    HWND h = ui::HwndOf(*probe);
    // Joining before the check makes sure the post has completed, so an empty `seen` means it was
    // queued rather than lost.
    std::thread([h] { EXPECT_TRUE(ui::PostMessageW(h, ui::WM_USER + 1, 9, 0)); }).join();
    EXPECT_TRUE(probe->seen.empty());  // queued, not sent
    ui::testing::ProcessEvents();
    ASSERT_EQ(probe->seen.size(), 1u);
    EXPECT_EQ(probe->seen[0].wParam, 9u);

    // This post is queued while the window still exists. The window and the `Probe` are then
    // destroyed before the queue runs.
    std::thread([h] { ui::PostMessageW(h, ui::WM_USER + 1, 10, 0); }).join();
    probe->DestroyWindow();
    probe.reset();
    ui::testing::ProcessEvents();  // runs the post: nothing to crash into
    // A null handle is refused at once, so the post returns false.
    EXPECT_FALSE(ui::PostMessageW(nullptr, ui::WM_USER, 0, 0));
}

TEST(Handles, RunTimeStatics) {
    Probe probe;
    ASSERT_TRUE(probe.Create());
    HWND h = ui::HwndOf(probe);
    // The numbers are x, y, width and height in the parent's client space. So 10, 20, 200, 40
    // gives the rectangle {10, 20, 210, 60}, with right = x + width and bottom = y + height.
    HWND text = ui::CreateStaticW(h, u"line one\nline two", ui::WS_CHILD | ui::WS_VISIBLE, 10, 20, 200, 40, 555);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(ui::GetDlgItem(h, 555), text);
    EXPECT_EQ(ui::FromHandle(text).GetWindowText(), u"line one\nline two");
    ui::Rect r;
    ASSERT_TRUE(ui::GetChildRect(text, &r));
    EXPECT_EQ(r, (ui::Rect{10, 20, 210, 60}));
    EXPECT_TRUE(ui::IsWindowVisible(text));
    // Without `WS_VISIBLE` the static is created hidden.
    HWND hidden = ui::CreateStaticW(h, u"x", ui::WS_CHILD, 0, 0, 10, 10, 556);
    EXPECT_FALSE(ui::IsWindowVisible(hidden));
    // A static needs a parent: a null parent makes creation fail with a null handle.
    EXPECT_EQ(ui::CreateStaticW(nullptr, u"x", ui::WS_VISIBLE, 0, 0, 1, 1, 1), nullptr);
    probe.DestroyWindow();
}

// ---- Mouse hooks --------------------------------------------------------------------

struct HookLog {
    // Names of hooks in the order they ran, one entry per call.
    std::vector<std::string> calls;
    // Each hook passes its own handle to `CallNextHookEx` to reach the next hook in the chain.
    ui::HHOOK older = nullptr;
    ui::HHOOK newer = nullptr;
    // Copy of the hook data seen by the older hook, so it is still readable after the event.
    ui::MOUSEHOOKSTRUCT last{};
    // When true, the newer hook returns 1 and does not call on.
    bool swallow = false;
};
// Hook procedures are plain functions with no context argument, so they reach the test's log
// through this pointer. Each test sets it and resets it to null at the end.
HookLog* hookLog = nullptr;

// This hook runs after the newer one. It records the hook data and then passes the event on.
ui::LRESULT OlderHook(int code, ui::WPARAM w, ui::LPARAM l) {
    hookLog->calls.push_back("older");
    hookLog->last = *reinterpret_cast<const ui::MOUSEHOOKSTRUCT*>(l);
    return ui::CallNextHookEx(hookLog->older, code, w, l);
}
ui::LRESULT NewerHook(int code, ui::WPARAM w, ui::LPARAM l) {
    hookLog->calls.push_back("newer");
    // Returning 1 without calling on stops the chain. The older hook and the dialog's
    // `WM_MOUSEMOVE` handler then never see the move.
    if (hookLog->swallow) return 1;
    return ui::CallNextHookEx(hookLog->newer, code, w, l);
}

// Builds a button-less move at the widget-local point `at`, gives it the matching global position,
// and delivers it synchronously.
void MoveOver(QWidget* widget, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

TEST(MouseHooks, RunNewestFirstForTheWidgetUnderTheMouse) {
    HookLog log;
    hookLog = &log;
    const auto thread = ui::GetCurrentThreadId();
    // Hook types other than `WH_MOUSE`, and thread ids other than the caller's, are refused with a
    // null handle.
    EXPECT_EQ(ui::SetWindowsHookExW(3, &OlderHook, nullptr, thread), nullptr);
    EXPECT_EQ(ui::SetWindowsHookExW(ui::WH_MOUSE, &OlderHook, nullptr, thread + 1), nullptr);
    // The two hooks are installed in order; the later one runs first.
    log.older = ui::SetWindowsHookExW(ui::WH_MOUSE, &OlderHook, nullptr, thread);
    log.newer = ui::SetWindowsHookExW(ui::WH_MOUSE, &NewerHook, nullptr, thread);
    ASSERT_NE(log.older, nullptr);
    ASSERT_NE(log.newer, nullptr);

    Probe probe;
    ASSERT_TRUE(probe.Create());
    QWidget* label = probe.GetDlgItem(20).widget();
    // In Qt, a button-less move reaches a widget only when mouse tracking is on. Installing a
    // mouse hook on the thread must turn tracking on for new widgets.
    EXPECT_TRUE(label->hasMouseTracking());  // hooked threads track the mouse
    MoveOver(label, QPoint(3, 4));
    // The move goes on from the label to its dialog, but the hooks run only for the widget under
    // the mouse, so each runs once.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"newer", "older"}));  // once, though it goes on to the dialog
    EXPECT_EQ(log.last.hwnd, ui::HwndOf(probe.GetDlgItem(20)));
    EXPECT_EQ(log.last.wHitTestCode, ui::HTCLIENT);
    const QPoint global = label->mapToGlobal(QPoint(3, 4));
    // `pt` carries the global screen position, not the label-local (3, 4).
    EXPECT_EQ(log.last.pt, (ui::Point{global.x(), global.y()}));

    log.calls.clear();
    probe.seen.clear();
    // With swallowing on, only the newer hook runs, and the dialog's recorder stays empty.
    log.swallow = true;
    MoveOver(label, QPoint(5, 5));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"newer"}));
    EXPECT_TRUE(probe.seen.empty());  // swallowed before the dialog

    EXPECT_TRUE(ui::UnhookWindowsHookEx(log.newer));
    // A second unhook of the same handle fails, because the handle was already removed.
    EXPECT_FALSE(ui::UnhookWindowsHookEx(log.newer));
    EXPECT_TRUE(ui::UnhookWindowsHookEx(log.older));
    log.calls.clear();
    MoveOver(label, QPoint(6, 6));
    // With both hooks removed, a move runs no hook code.
    EXPECT_TRUE(log.calls.empty());
    probe.DestroyWindow();
    // Clears the global so no later test reaches this function's local log.
    hookLog = nullptr;
}

TEST(KeyState, TestOverrideAndEitherShift) {
    // With the test override, Shift counts as down for both the left and right Shift keys. A
    // negative result means down, as in Win32; keys not in the mask read 0.
    ui::SetAsyncKeyStateForTesting(ui::kTestShift | ui::kTestControl);
    EXPECT_LT(ui::GetAsyncKeyState(ui::VK_LSHIFT), 0);
    EXPECT_LT(ui::GetAsyncKeyState(ui::VK_RSHIFT), 0);
    EXPECT_LT(ui::GetAsyncKeyState(ui::VK_CONTROL), 0);
    EXPECT_EQ(ui::GetAsyncKeyState(ui::VK_MENU), 0);
    EXPECT_EQ(ui::GetAsyncKeyState('A'), 0);
    ui::SetAsyncKeyStateForTesting(0);
    EXPECT_EQ(ui::GetAsyncKeyState(ui::VK_LSHIFT), 0);
    // Every test that sets the override ends with -1, as this one does here.
    ui::SetAsyncKeyStateForTesting(-1);
}

// ---- Owner-drawn lists --------------------------------------------------------------

TEST(OwnerDraw, ItemsAreDrawnByTheDialogWithTheirData) {
    Probe probe;
    ASSERT_TRUE(probe.Create());
    ui::ComboBox combo(probe.GetDlgItem(30).widget());
    combo.AddString(u"red");
    combo.AddString(u"green");
    // A combo box is not owner-drawn until `SetOwnerDrawList` turns it on, and control 10 (the
    // check box) cannot be made an owner-drawn list.
    EXPECT_FALSE(ui::IsOwnerDrawList(combo));
    EXPECT_FALSE(ui::SetOwnerDrawList(probe.GetDlgItem(10)));
    ASSERT_TRUE(ui::SetOwnerDrawList(combo));
    EXPECT_TRUE(ui::SetItemData(combo, 1, 0x00FF00));
    // The combo has two items, so index 2 is out of range and is refused. Reading index 5 returns
    // 0.
    EXPECT_FALSE(ui::SetItemData(combo, 2, 1));
    EXPECT_EQ(ui::GetItemData(combo, 1), 0x00FF00u);
    EXPECT_EQ(ui::GetItemData(combo, 5), 0u);

    // A DC that records each drawing call in order instead of drawing pixels.
    ui::RecordingDC dc;
    const ui::Rect rect{0, 0, 80, 16};
    // `DrawListItem` fills a `DRAWITEMSTRUCT` with the control's type, id, handle and item data,
    // sends `WM_DRAWITEM` to the dialog, and returns the handler's result.
    EXPECT_EQ(ui::DrawListItem(combo, 1, ui::ODS_SELECTED | ui::ODS_FOCUS, dc, rect), 1);
    ASSERT_EQ(probe.draws.size(), 1u);
    const auto& dis = probe.draws[0];
    EXPECT_EQ(dis.CtlType, ui::ODT_COMBOBOX);
    EXPECT_EQ(dis.CtlID, 30u);
    EXPECT_EQ(dis.itemID, 1u);
    EXPECT_EQ(dis.itemData, 0x00FF00u);
    EXPECT_EQ(dis.hwndItem, ui::HwndOf(combo));
    // There are four records, one per drawing call in `Probe`'s handler; the second is not
    // checked.
    ASSERT_EQ(dc.Records().size(), 4u);
    EXPECT_EQ(dc.Records()[0].op, ui::RecordingDC::Op::Fill);
    EXPECT_EQ(dc.Records()[0].colour, ui::GetSysColor(ui::COLOR_HIGHLIGHT));
    EXPECT_EQ(dc.Records()[2].op, ui::RecordingDC::Op::Text);
    EXPECT_EQ(dc.Records()[2].text, u"item");
    EXPECT_EQ(dc.Records()[2].colour, ui::Rgb(1, 2, 3));
    EXPECT_EQ(dc.Records()[3].op, ui::RecordingDC::Op::Focus);

    // Painting the closed combo draws its field through the dialog.
    probe.draws.clear();
    // `grab()` makes the combo paint. Its closed field is drawn through the dialog with the
    // current selection (0) and `ODS_COMBOBOXEDIT` set.
    combo.SetCurSel(0);
    (void)combo.widget()->grab();
    ASSERT_FALSE(probe.draws.empty());
    EXPECT_EQ(probe.draws.back().itemID, 0u);
    EXPECT_NE(probe.draws.back().itemState & ui::ODS_COMBOBOXEDIT, 0u);
    probe.DestroyWindow();
}

TEST(OwnerDraw, PainterDcDrawsPixels) {
    // A 20 by 20 image; the check at (15, 15) shows it starts white.
    ui::ImageDC image(20, 20);
    ui::PainterItemDC dc(image.painter());
    dc.FillSolidRect(ui::Rect{0, 0, 10, 10}, ui::Rgb(255, 0, 0));
    // `FrameRect` paints only the border, so (10, 15) on the left edge turns blue while (15, 15)
    // inside stays white.
    dc.FrameRect(ui::Rect{10, 10, 20, 20}, ui::Rgb(0, 0, 255));
    EXPECT_EQ(image.GetPixel(5, 5), ui::Rgb(255, 0, 0));
    EXPECT_EQ(image.GetPixel(10, 15), ui::Rgb(0, 0, 255));
    EXPECT_EQ(image.GetPixel(15, 15), ui::Rgb(255, 255, 255));
}

}  // namespace

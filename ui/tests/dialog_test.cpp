// Dialog behaviour: the modal loop, keys, close box, timers, posted
// messages, data exchange, template placement and the system menu.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <chrono>
#include <thread>

#include "test_dialogs.h"
#include "ui_testing/ui_testing.h"

namespace {

using ui::testing::KeyClick;
using ui::testing::WhenModal;
using uitest::ControlsDialog;
using uitest::PlainDialog;

TEST(DialogKeys, EscCancelsAndEnterClicksTheDefaultButton) {
    ControlsDialog esc;
    // Each WhenModal callback is taken by the next modal loop that starts. This one sends Esc to
    // control 80, an edit, so the loop ends with IDCANCEL.
    WhenModal([](ui::Dialog& d) { KeyClick(d.GetDlgItem(80), ui::VK_ESCAPE); });
    EXPECT_EQ(esc.DoModal(), ui::IDCANCEL);

    // Enter in an edit: the default button (IDOK) runs OnOK.
    ControlsDialog enter;
    WhenModal([](ui::Dialog& d) { KeyClick(d.GetDlgItem(80), ui::VK_RETURN); });
    EXPECT_EQ(enter.DoModal(), ui::IDOK);
    // One OnOK run shows that the single Enter reached the default button exactly once.
    EXPECT_EQ(enter.okCalls, 1);
}

TEST(DialogKeys, EnterOnAFocusedButtonClicksThatButton) {
    ControlsDialog dlg;
    WhenModal([&](ui::Dialog& d) {
        // Focus must be on button 3 first, because Enter goes to the focused push button rather
        // than the default one. It only clicks that button, so the loop is still running
        // afterwards and is ended by hand with a code no button gives.
        d.GetDlgItem(3).SetFocus();
        KeyClick(d.GetDlgItem(3), ui::VK_RETURN);
        EXPECT_TRUE(d.IsModalRunning());
        d.EndDialog(77);
    });
    EXPECT_EQ(dlg.DoModal(), 77);
    EXPECT_EQ(dlg.okCalls, 0);
    // seen has one entry, button 3's BN_CLICKED, and okCalls stays 0 because IDOK was never
    // pressed.
    ASSERT_EQ(dlg.seen.size(), 1u);
    EXPECT_EQ(dlg.seen[0], (uitest::Notification{ui::WM_COMMAND, 3, ui::BN_CLICKED, 0}));
}

TEST(DialogKeys, MainWindowRulesEscAndEnterDoNothingCloseCancels) {
    // Esc swallowed, Enter's OnOK ignored: the dialog stays; then Close.
    PlainDialog dlg(true);
    WhenModal([&](ui::Dialog& d) {
        KeyClick(d.GetDlgItem(3), ui::VK_ESCAPE);
        KeyClick(d.GetDlgItem(3), ui::VK_RETURN);  // focused push button "Other": its click only
        KeyClick(d, ui::VK_RETURN);                // no default button: IDOK, OnOK
        EXPECT_TRUE(d.IsModalRunning());
        // With Esc swallowed and OnOK ignored, clicking the Cancel button still ends the loop with
        // IDCANCEL.
        ui::testing::Click(d.GetDlgItem(ui::IDCANCEL));
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    // Only the Enter sent to the dialog itself reached OnOK; the Enter on the focused button
    // clicked just that button.
    EXPECT_EQ(dlg.okCalls, 1);

    // The close box.
    PlainDialog closeBox(true);
    // Closing the widget, as the close box does, ends the loop with IDCANCEL even under these
    // rules.
    WhenModal([](ui::Dialog& d) { d.widget()->close(); });
    EXPECT_EQ(closeBox.DoModal(), ui::IDCANCEL);

    // Without the swallowing, Esc cancels.
    PlainDialog esc(false);
    WhenModal([](ui::Dialog& d) { KeyClick(d, ui::VK_ESCAPE); });
    EXPECT_EQ(esc.DoModal(), ui::IDCANCEL);
}

TEST(DialogModal, EndDialogInOnInitDialogNeverShows) {
    ControlsDialog dlg;
    bool shown = false;
    dlg.onInit = [&] {
        shown = dlg.IsWindowVisible();
        dlg.EndDialog(5);
    };
    // No modal loop runs, so the hook is never asked.
    EXPECT_EQ(dlg.DoModal(), 5);
    // Ending inside OnInitDialog returns its code straight from DoModal before the window is
    // shown, and leaves the dialog with no window afterwards.
    EXPECT_FALSE(shown);
    EXPECT_TRUE(dlg.IsNull());
}

TEST(DialogModal, TimersAndPostedMessagesRunInTheLoop) {
    std::vector<std::string> order;
    // Handlers are registered through OnMessage, as a derived dialog would.
    class Timed : public ControlsDialog {
    public:
        explicit Timed(std::vector<std::string>& order) {
            OnMessage(ui::WM_TIMER, [this, &order](ui::WPARAM id, ui::LPARAM) {
                order.push_back("timer " + std::to_string(id));
                // The handler kills its own timer and ends the loop, so timer 7 fires once and the
                // later KillTimer(7) finds nothing to kill.
                KillTimer(static_cast<ui::UINT>(id));
                EndDialog(9);
                return ui::LRESULT{0};
            });
            OnMessage(ui::WM_USER + 1, [&order](ui::WPARAM w, ui::LPARAM l) {
                order.push_back("user " + std::to_string(w) + " " + std::to_string(l));
                return ui::LRESULT{0};
            });
        }
    };
    Timed timed(order);
    timed.onInit = [&] {
        timed.SetTimer(7, 10000);
        // Re-arming id 7 replaces the 10-second period with 20 ms, so the loop need not wait ten
        // seconds for the first tick.
        timed.SetTimer(7, 20);
        // The posted message is queued now while the timer falls due 20 ms later; the expected
        // order puts "user 3 4" before "timer 7".
        timed.PostMessage(ui::WM_USER + 1, 3, 4);
    };
    // The test waits while the loop runs the posted message and the timer.
    WhenModal([&](ui::Dialog&) { ui::testing::ProcessEventsUntil([&] { return order.size() >= 2; }); });
    // ProcessEventsUntil pumps events until both entries are recorded, and the timer handler's
    // EndDialog(9) then ends the loop.
    EXPECT_EQ(timed.DoModal(), 9);
    EXPECT_EQ(order, (std::vector<std::string>{"user 3 4", "timer 7"}));
    EXPECT_FALSE(timed.KillTimer(7));
}

// Timers on the test's clock: each fires as it falls due (in arming order
// when due at once), a periodic one as often as its period fits; re-arming
// replaces the period and killing ends it, as on Qt's clock.
TEST(DialogTimers, ManualTimersFireOnlyAsTheTestAdvancesThem) {
    using std::chrono::milliseconds;
    std::vector<ui::UINT> fired;
    class Timed : public ControlsDialog {
    public:
        explicit Timed(std::vector<ui::UINT>& fired) {
            OnMessage(ui::WM_TIMER, [&fired](ui::WPARAM id, ui::LPARAM) {
                fired.push_back(static_cast<ui::UINT>(id));
                return ui::LRESULT{0};
            });
        }
    };
    Timed dlg(fired);
    WhenModal([&](ui::Dialog& d) {
        // From here on, timers armed while ManualTimers lives fire only inside Advance calls,
        // never by themselves.
        ui::testing::ManualTimers timers;
        d.SetTimer(1, 30);
        d.SetTimer(2, 20);
        d.SetTimer(3, 1000);
        // Re-arming id 3 leaves one timer with period 50, and Period gives nothing for an id never
        // armed.
        d.SetTimer(3, 50);
        EXPECT_EQ(timers.Period(d, 3), 50u);
        EXPECT_FALSE(timers.Period(d, 4));
        // The earliest timer is due at 20 ms, so advancing 19 ms fires none.
        timers.Advance(milliseconds(19));
        EXPECT_TRUE(fired.empty());
        timers.Advance(milliseconds(41));  // to 60
        // Trace to 60 ms: at 20 timer 2 fires, at 30 timer 1, at 40 timer 2, at 50 timer 3. At 60
        // timers 1 and 2 fall due together and fire in arming order, 1 first.
        EXPECT_EQ(fired, (std::vector<ui::UINT>{2, 1, 2, 3, 1, 2}));
        // The first kill succeeds and a second one returns false; the killed timer also drops out
        // of Period.
        EXPECT_TRUE(d.KillTimer(2));
        EXPECT_FALSE(d.KillTimer(2));
        EXPECT_FALSE(timers.Period(d, 2));
        fired.clear();
        timers.Advance(milliseconds(40));  // to 100
        // From 60 to 100 ms, timer 1 falls due at 90 and timer 3 at 100. Timer 2 would have fired
        // at 80 and 100 but is gone.
        EXPECT_EQ(fired, (std::vector<ui::UINT>{1, 3}));
        d.EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();
}

TEST(DialogModal, UnansweredDialogFailsAtOnceAndIsCancelled) {
    ControlsDialog dlg;
    int result = 0;
    // No WhenModal callback is queued, so nothing answers the loop. The run records a non-fatal
    // failure naming the caption and returns IDCANCEL instead of blocking.
    EXPECT_NONFATAL_FAILURE(result = dlg.DoModal(), "unanswered dialog 'Controls'");
    EXPECT_EQ(result, ui::IDCANCEL);
}

TEST(DialogModal, NestedDialogsAndDestroyMessage) {
    class Outer : public ControlsDialog {
    public:
        Outer() {
            // Clicking button 3 runs a whole nested modal loop inside the command handler and
            // keeps its result.
            OnCommand(3, ui::BN_CLICKED, [this] { inner = PlainDialog(true).DoModal(); });
            OnMessage(ui::WM_DESTROY, [this](ui::WPARAM, ui::LPARAM) {
                // WM_DESTROY arrives while the window still exists, so IsNull is false inside the
                // handler.
                destroyed = !IsNull();
                return ui::LRESULT{0};
            });
        }
        int inner = 0;
        bool destroyed = false;
    } outer;
    WhenModal([](ui::Dialog& d) {
        ui::testing::Click(d.GetDlgItem(3));
        d.EndDialog(ui::IDOK);
    });
    // Queued second, this callback is taken by the inner PlainDialog's loop, which starts while
    // the outer callback is still inside its Click.
    WhenModal([](ui::Dialog& d) { ui::testing::Click(d.GetDlgItem(ui::IDCANCEL)); });
    EXPECT_EQ(outer.DoModal(), ui::IDOK);
    EXPECT_EQ(outer.inner, ui::IDCANCEL);
    EXPECT_TRUE(outer.destroyed);
    // Both loops were recorded, outer first; the second record is the inner dialog with the Plain
    // caption.
    ASSERT_EQ(ui::testing::Modals().Records().size(), 2u);
    EXPECT_EQ(ui::testing::Modals().Records()[1].caption, u"Plain");
    EXPECT_EQ(ui::testing::Modals().Records()[1].kind, ui::ModalKind::Dialog);
}

class ExchangeDialog : public ControlsDialog {
public:
    std::u16string name = u"first";
    int check = ui::BST_CHECKED;
    ui::ComboBox combo;
    ui::Edit edit;

protected:
    // Controls 30 and 80 are bound to the member wrappers before name is exchanged with control 80
    // and check with control 10. UpdateData(false) loads the members into the controls, and
    // UpdateData(true) saves them back.
    void DoDataExchange(ui::DataExchange& dx) override {
        ui::DDX_Control(dx, 30, combo);
        ui::DDX_Control(dx, 80, edit);
        ui::DDX_Text(dx, 80, name);
        ui::DDX_Check(dx, 10, check);
    }
};

TEST(DataExchange, LoadsSavesAndNeverResetsAnIdenticalText) {
    ExchangeDialog dlg;
    int edits = 0;
    dlg.onInit = [&] {
        // The signal counts each time the edit's text is actually set, which is how the
        // identical-text rule below is checked.
        auto* line = qobject_cast<QLineEdit*>(dlg.GetDlgItem(80).widget());
        QObject::connect(line, &QLineEdit::textChanged, [&edits] { ++edits; });
        EXPECT_FALSE(dlg.combo.IsNull());
        // Data is loaded before onInit runs, so the edit already shows name and the check box
        // already shows check.
        EXPECT_EQ(line->text(), "first");
        EXPECT_EQ(ui::Button(dlg.GetDlgItem(10).widget()).GetCheck(), ui::BST_CHECKED);
    };
    WhenModal([&](ui::Dialog& d) {
        dlg.UpdateData(false);  // same text: not set again
        EXPECT_EQ(edits, 0);
        dlg.name = u"second";
        dlg.UpdateData(false);
        EXPECT_EQ(edits, 1);
        ui::testing::Click(d.GetDlgItem(10));  // unchecks
        // Typing appends after "second", so the saved name is the old text followed by the typed
        // characters, non-Latin ones included.
        ui::testing::TypeText(d.GetDlgItem(80), u"+\u0416\u65e5z");
        KeyClick(d.GetDlgItem(80), ui::VK_RETURN);  // OnOK: UpdateData(true), IDOK
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(dlg.name, u"second+\u0416\u65e5z");
    EXPECT_EQ(dlg.check, ui::BST_UNCHECKED);
    EXPECT_TRUE(dlg.combo.IsNull()) << "bound controls are detached with the window";
}

TEST(Template, PlacesControlsInDialogUnitsAtEachScale) {
    struct Case {
        int dpi;
        QRect place;
        QSize client;
    };
    // (10, 20, 40, 14) and the client 300 x 200.
    for (const Case& c : {Case{96, QRect(15, 32, 60, 23), QSize(450, 325)},
                          Case{144, QRect(22, 48, 90, 34), QSize(675, 487)}}) {
        // The 96-dpi case implies 1.5 pixels per horizontal unit and 1.625 per vertical (450/300
        // and 325/200). Each edge is scaled and truncated alone, so y 20..34 gives 32..55 and a
        // height of 23. At 144 dpi both factors grow by half: x 10..50 gives 22.5..112.5,
        // truncated to 22..112 for a width of 90, and the client becomes 675 x 487.
        ui::SetLogPixelsForTesting(c.dpi);
        ControlsDialog dlg;
        WhenModal([&](ui::Dialog& d) {
            EXPECT_EQ(d.GetDlgItem(26).widget()->geometry(), c.place) << c.dpi;
            EXPECT_EQ(d.widget()->size(), c.client) << c.dpi;
            d.EndDialog(ui::IDOK);
        });
        EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    }
}

TEST(Template, StylesBecomeWidgetState) {
    ControlsDialog dlg;
    WhenModal([&](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), u"Controls");
        // Control 24 starts hidden and 25 visible but disabled, while an id absent from the
        // template gives a null item.
        EXPECT_FALSE(d.GetDlgItem(24).IsWindowVisible());
        EXPECT_TRUE(d.GetDlgItem(25).IsWindowVisible());
        EXPECT_FALSE(d.GetDlgItem(25).IsWindowEnabled());
        EXPECT_TRUE(d.GetDlgItem(999).IsNull());
        EXPECT_EQ(d.GetDlgItem(20).GetWindowText(), u"Job Name :");
        EXPECT_EQ(d.GetDlgItem(81).GetWindowText(), u"notes");
        // Picture statics take their picture's size.
        EXPECT_EQ(d.GetDlgItem(22).widget()->size(), QSize(24, 12));
        EXPECT_EQ(d.GetDlgItem(27).widget()->size(), QSize(16, 16));
        // A combo's template height includes its list.
        auto* combo = qobject_cast<QComboBox*>(d.GetDlgItem(30).widget());
        EXPECT_EQ(combo->height(), combo->sizeHint().height());
        // Control 1 carries the default-button state and control 2 does not, which decides where
        // Enter goes.
        EXPECT_TRUE(ui::Button(d.GetDlgItem(1).widget()).IsDefault());
        EXPECT_FALSE(ui::Button(d.GetDlgItem(2).widget()).IsDefault());
        const auto style = d.GetStyle();
        EXPECT_TRUE(style & ui::WS_MINIMIZEBOX);
        EXPECT_TRUE(style & ui::WS_MAXIMIZEBOX);
        EXPECT_TRUE(d.widget()->acceptDrops());
        // Removing the minimize box changes only that style bit and does not hide the window.
        d.ModifyStyle(ui::WS_MINIMIZEBOX, 0);
        EXPECT_FALSE(d.GetStyle() & ui::WS_MINIMIZEBOX);
        EXPECT_TRUE(d.IsWindowVisible()) << "changing the style keeps the window shown";
        d.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
}

TEST(Template, RadiosAreExclusiveWithinTheirGroupOnly) {
    ControlsDialog dlg;
    WhenModal([&](ui::Dialog& d) {
        ui::Button a(d.GetDlgItem(11).widget()), b(d.GetDlgItem(12).widget()), c(d.GetDlgItem(13).widget());
        // Controls 11 and 12 share a group and 13 starts its own. Clicking a, then c, then b
        // leaves b checked, a cleared and c untouched.
        ui::testing::Click(a);
        ui::testing::Click(c);
        ui::testing::Click(b);
        EXPECT_EQ(a.GetCheck(), ui::BST_UNCHECKED);
        EXPECT_EQ(b.GetCheck(), ui::BST_CHECKED);
        EXPECT_EQ(c.GetCheck(), ui::BST_CHECKED) << "C starts a group of its own";
        // The program may leave a group with none checked; the group stays
        // exclusive.
        b.SetCheck(ui::BST_UNCHECKED);
        EXPECT_EQ(a.GetCheck(), ui::BST_UNCHECKED);
        EXPECT_EQ(b.GetCheck(), ui::BST_UNCHECKED);
        a.SetCheck(ui::BST_CHECKED);
        // Checking b from code clears a, as a click would.
        b.SetCheck(ui::BST_CHECKED);
        EXPECT_EQ(a.GetCheck(), ui::BST_UNCHECKED);
        d.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    // Only the three clicks produced notifications, the third one from b; the SetCheck calls sent
    // none.
    ASSERT_EQ(dlg.seen.size(), 3u);
    EXPECT_EQ(dlg.seen[2].id, 12);
}

TEST(SystemMenu, EntriesFormTheContextMenuAndSendSysCommands) {
    class WithMenu : public ControlsDialog {
    public:
        WithMenu() {
            // Any system command id from 16 to 31 comes to this handler; the About entry below
            // uses 16.
            OnSysCommandRange(16, 31, [this](ui::UINT id) { chosen = id; });
        }
        ui::UINT chosen = 0;
    } dlg;
    // A separator and then a string entry with id 16 are added before DoModal; once shown, they
    // make up the dialog's context menu.
    dlg.GetSystemMenu().AppendMenu(ui::MF_SEPARATOR);
    dlg.GetSystemMenu().AppendMenu(ui::MF_STRING, 16, u"About...");
    WhenModal([&](ui::Dialog& d) {
        // A right click on the empty client area.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(400, 20), d.widget()->mapToGlobal(QPoint(400, 20)));
        QApplication::sendEvent(d.widget(), &event);
        // The menu is looked up as a child of the dialog widget and must exist after the event
        // returns, holding exactly the two appended entries.
        auto* menu = d.widget()->findChild<QMenu*>();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_TRUE(menu->actions()[0]->isSeparator());
        EXPECT_EQ(menu->actions()[1]->text(), "About...");
        menu->actions()[1]->trigger();
        // Events are processed before EndDialog so the triggered entry's command is handled before
        // the loop ends.
        ui::testing::ProcessEvents();
        d.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(dlg.chosen, 16u);
    // Other system commands go to the default: SC_CLOSE cancels.
    ControlsDialog closing;
    // SC_CLOSE is outside 16..31, so default handling runs and cancels the dialog.
    WhenModal([](ui::Dialog& d) { d.SendMessage(ui::WM_SYSCOMMAND, ui::SC_CLOSE, 0); });
    EXPECT_EQ(closing.DoModal(), ui::IDCANCEL);
}

TEST(Drops, PathsReachTheHandlerWhole) {
    class Dropping : public ControlsDialog {
    public:
        Dropping() {
            OnDropFiles([this](const std::vector<std::u16string>& p) { paths = p; });
        }
        std::vector<std::u16string> paths;
    } dlg;
    // The first path is 411 characters (5 + 400 + 6), and both paths must arrive unshortened and
    // in order.
    const std::u16string longPath = u"/tmp/" + std::u16string(400, u'a') + u".ymk8f";
    WhenModal([&](ui::Dialog& d) {
        // DropFiles is called on the dialog directly; the cast is needed because the callback
        // receives the base Dialog.
        static_cast<Dropping&>(d).DropFiles({longPath, u"/tmp/b"});
        d.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(dlg.paths, (std::vector<std::u16string>{longPath, u"/tmp/b"}));
}

TEST(DialogMessages, MouseSizeAndCaptureReachTheMap) {
    class Tracking : public ControlsDialog {
    public:
        Tracking() {
            for (ui::UINT m : {ui::WM_LBUTTONDOWN, ui::WM_MOUSEMOVE, ui::WM_LBUTTONUP}) {
                // Each registration captures its own message value m, so one lambda body serves
                // all three messages and records which one came.
                OnMessage(m, [this, m](ui::WPARAM flags, ui::LPARAM lp) {
                    mouse.push_back({m, ui::GetXLParam(lp), ui::GetYLParam(lp), flags});
                    // Capture is taken on press and released on release, so GetCapture can be
                    // checked between them.
                    if (m == ui::WM_LBUTTONDOWN) SetCapture();
                    if (m == ui::WM_LBUTTONUP) ReleaseCapture();
                    return ui::LRESULT{0};
                });
            }
            OnMessage(ui::WM_SIZE, [this](ui::WPARAM, ui::LPARAM lp) {
                sizes.push_back({ui::GetXLParam(lp), ui::GetYLParam(lp)});
                return ui::LRESULT{0};
            });
        }
        struct Mouse {
            ui::UINT message;
            int x, y;
            ui::WPARAM flags;
        };
        std::vector<Mouse> mouse;
        std::vector<ui::Size> sizes;
    } dlg;
    ui::Rect client;
    WhenModal([&](ui::Dialog& d) {
        QWidget* w = d.widget();
        // The press at (400, 200) is recorded with those client coordinates and sets the capture
        // to this dialog.
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(400, 200));
        EXPECT_EQ(ui::Wnd::GetCapture(), d);
        QTest::mouseMove(w, QPoint(300, 150));
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(300, 150));
        EXPECT_TRUE(ui::Wnd::GetCapture().IsNull());
        // Sizes from showing are dropped, so the last entry comes from the MoveWindow below.
        dlg.sizes.clear();
        // A window's rectangle includes its frame; WM_SIZE gives the client.
        d.MoveWindow(ui::Rect{10, 20, 1010, 720});
        ui::testing::ProcessEvents();
        // The frame rectangle is exactly the one asked, 1000 x 700 at (10, 20), while the last
        // WM_SIZE must equal the client rectangle.
        EXPECT_EQ(d.GetWindowRect(), (ui::Rect{10, 20, 1010, 720}));
        client = d.GetClientRect();
        d.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    // At least three entries are expected: the press, the release and one or more moves, since
    // extra moves may be delivered.
    ASSERT_GE(dlg.mouse.size(), 3u);
    EXPECT_EQ(dlg.mouse.front().message, ui::WM_LBUTTONDOWN);
    EXPECT_EQ(dlg.mouse.front().x, 400);
    EXPECT_EQ(dlg.mouse.front().y, 200);
    EXPECT_EQ(dlg.mouse.back().message, ui::WM_LBUTTONUP);
    EXPECT_EQ(dlg.mouse.back().x, 300);
    ASSERT_FALSE(dlg.sizes.empty());
    EXPECT_EQ(dlg.sizes.back(), (ui::Size{client.Width(), client.Height()}));
    // A client width above 990 inside a 1000-wide frame bounds how much the side frame may take.
    EXPECT_GT(client.Width(), 990);
}

// A window placed before it shows keeps that frame rectangle once shown, as
// one placed afterwards does: the frame never comes on top of the size asked.
TEST(DialogGeometry, PlacedBeforeShowingKeepsItsFrameRectangle) {
    for (bool byPos : {false, true}) {
        ControlsDialog dlg;  // a resizable template
        ui::Rect beforeShow, shown, client;
        dlg.onInit = [&] {
            if (byPos) {
                // Two SetWindowPos calls, one with SWP_NOSIZE and one with SWP_NOMOVE, must
                // together give the same frame as a single MoveWindow.
                dlg.SetWindowPos(ui::ZOrder::Top, 10, 20, 0, 0, ui::SWP_NOSIZE);
                dlg.SetWindowPos(ui::ZOrder::Top, 0, 0, 400, 300, ui::SWP_NOMOVE);
            } else {
                dlg.MoveWindow(10, 20, 400, 300);
            }
            // This is read in onInit, before the window shows, and must already be (10, 20, 410,
            // 320).
            beforeShow = dlg.GetWindowRect();
        };
        WhenModal([&](ui::Dialog& d) {
            ui::testing::ProcessEvents();
            shown = d.GetWindowRect();
            client = d.GetClientRect();
            d.EndDialog(ui::IDOK);
        });
        EXPECT_EQ(dlg.DoModal(), ui::IDOK);
        EXPECT_EQ(beforeShow, (ui::Rect{10, 20, 410, 320})) << byPos;
        EXPECT_EQ(shown, (ui::Rect{10, 20, 410, 320})) << byPos;
        // The client fits inside the 400-pixel frame, so the frame was not added outside the asked
        // size.
        EXPECT_LE(client.Width(), 400) << byPos;
    }
}

TEST(DialogKeys, DisabledDefaultButtonIgnoresEnter) {
    ControlsDialog dlg;
    WhenModal([&](ui::Dialog& d) {
        // With the default button disabled, Enter in the edit does nothing: OnOK is not called and
        // the loop runs on.
        d.GetDlgItem(ui::IDOK).EnableWindow(false);
        KeyClick(d.GetDlgItem(80), ui::VK_RETURN);
        EXPECT_TRUE(d.IsModalRunning());
        d.EndDialog(4);
    });
    EXPECT_EQ(dlg.DoModal(), 4);
    EXPECT_EQ(dlg.okCalls, 0);
}

TEST(DialogModeless, CreateShowsWithoutALoopAndDestroySendsWmDestroy) {
    class Modeless : public ControlsDialog {
    public:
        Modeless() {
            OnMessage(ui::WM_DESTROY, [this](ui::WPARAM, ui::LPARAM) {
                ++destroyed;
                return ui::LRESULT{0};
            });
        }
        int destroyed = 0;
    } dlg;
    // Create shows the dialog and returns without running a loop, so no WhenModal callback is
    // needed and no modal record is made.
    ASSERT_TRUE(dlg.Create());
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_FALSE(dlg.IsModalRunning());
    EXPECT_TRUE(ui::testing::Modals().Records().empty()) << "only modal loops ask the hook";
    // DestroyWindow sends WM_DESTROY once and leaves the dialog with no window.
    dlg.DestroyWindow();
    EXPECT_TRUE(dlg.IsNull());
    EXPECT_EQ(dlg.destroyed, 1);
}

TEST(InitGui, OtherThreadGetsAnErrorCode) {
    int result = 0;
    int modal = 0;
    std::thread([&] {
        // Called from a thread other than the GUI thread, InitGui reports kGuiOtherThread, and a
        // DoModal there returns -1 at once.
        result = ui::InitGui();
        modal = ControlsDialog().DoModal();
    }).join();
    EXPECT_EQ(result, ui::kGuiOtherThread);
    EXPECT_EQ(modal, -1);
    // The main thread still initialises, so the failure is bound to the calling thread.
    EXPECT_EQ(ui::InitGui(), ui::kGuiOk);
}

}  // namespace

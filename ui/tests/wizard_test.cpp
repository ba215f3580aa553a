// Wizard sheets: navigation by the pages' answers, the wizard buttons,
// Enter / Esc / Cancel / Finish, titles and labels, page timers, and posted
// messages in order.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/resources.h"
#include "ui/hooks.h"
#include "ui/hwnd.h"
#include "ui/ui.h"
#include "ui_testing/ui_testing.h"

namespace {

using ui::testing::ProcessEventsUntil;

// Pages A-E are templates 211-215; C's template has no caption.
constexpr std::uint16_t kA = 211, kD = 214;

// A page that writes what the sheet calls into a shared journal ("B.Init")
// and answers as a test sets it.
class RecordingPage : public ui::PropertyPage {
public:
    // Every page records each `WM_TIMER` id, then lets the test react through `onTimer`.
    RecordingPage(char name, std::uint16_t id, std::vector<std::string>& journal)
        : PropertyPage(qz::res::ThisModule(), id), name_(name), journal_(journal) {
        OnMessage(ui::WM_TIMER, [this](ui::WPARAM id, ui::LPARAM) {
            timerFires.push_back(static_cast<int>(id));
            if (onTimer) onTimer(static_cast<int>(id));
            return 0;
        });
    }

    // Returned from `OnWizardNext`. As the tests use it: 0 moves to the following page, -1 stays,
    // and a template id such as `kD` jumps to that page; an id with no page, such as 999, stays.
    ui::LRESULT next = 0;
    // Returned from `OnWizardBack`; 0 goes to the previous page by index.
    ui::LRESULT back = 0;
    // False makes the sheet pass over this page in the direction of travel. The page then gets a
    // Set entry but stays hidden.
    bool setActive = true;
    // False keeps this page active and stops the move, after its Next has already run.
    bool kill = true;
    // False stops a cancel; the sheet stays modal and no page is reset.
    bool queryCancel = true;
    // After a page is made, a value changed here shows in edit 1000 when the page is activated
    // again.
    std::u16string text;  // bound to edit 1000
    std::vector<int> timerFires;
    std::function<void()> onInit;
    std::function<void()> onSet;
    std::function<void()> onNext;
    std::function<void(int)> onTimer;
    std::function<bool(ui::UINT, ui::WPARAM)> preTranslate;  // true swallows

    // `OnSetActive` logs before calling the base class, so "Set" appears even for a page that then
    // refuses. `onSet` runs after the base class, and tests use it to post button flags during
    // activation.
    bool OnSetActive() override {
        Log("Set");
        PropertyPage::OnSetActive();
        if (onSet) onSet();
        return setActive;
    }
    // `OnKillActive` returns the `kill` answer; the journal gets "Kill" whether or not the page
    // lets go.
    bool OnKillActive() override {
        Log("Kill");
        PropertyPage::OnKillActive();
        return kill;
    }
    ui::LRESULT OnWizardNext() override {
        Log("Next");
        if (onNext) onNext();
        return next;
    }
    ui::LRESULT OnWizardBack() override {
        Log("Back");
        return back;
    }
    // Finish is always accepted, so pressing Finish ends the sheet with `ID_WIZFINISH`.
    bool OnWizardFinish() override {
        Log("Finish");
        return true;
    }
    bool OnQueryCancel() override {
        Log("Query");
        return queryCancel;
    }
    void OnReset() override { Log("Reset"); }
    // Adds a handler on the page that receives only wParam and always returns 0.
    void Handle(ui::UINT message, std::function<void(ui::WPARAM)> f) {
        OnMessage(message, [f = std::move(f)](ui::WPARAM w, ui::LPARAM) {
            f(w);
            return 0;
        });
    }

protected:
    // Runs only when the sheet first makes the page. The base `OnInitDialog` runs before `onInit`,
    // so tests can create child panels on the page's window.
    bool OnInitDialog() override {
        Log("Init");
        PropertyPage::OnInitDialog();
        if (onInit) onInit();
        return true;
    }
    void DoDataExchange(ui::DataExchange& dx) override { ui::DDX_Text(dx, 1000, text); }
    // True only when a test set `preTranslate` and it returned true; the message is then consumed
    // before normal handling.
    bool PreTranslateMessage(ui::UINT message, ui::WPARAM wParam, ui::LPARAM) override {
        return preTranslate && preTranslate(message, wParam);
    }

private:
    // Writes entries such as "B.Init": the page letter, a dot, and the call name.
    void Log(const char* what) { journal_.push_back(std::string(1, name_) + "." + what); }

    char name_;
    // This refers to the sheet's journal, which must outlive the page.
    std::vector<std::string>& journal_;
};

class TestSheet : public ui::WizardSheet {
public:
    TestSheet() : WizardSheet(qz::res::ThisModule(), u"Test wizard") {
        // `std::array` elements do not move, so the pointers passed to `AddPage` stay valid for
        // the sheet's life.
        for (std::size_t i = 0; i < pages.size(); ++i) AddPage(&pages[i]);
    }
    std::vector<std::string> journal;
    // `journal` is declared before `pages`, so it is built first. Each page keeps a reference to
    // it, and declaring them in the other order would hand the pages a journal not yet
    // constructed.
    std::array<RecordingPage, 5> pages{RecordingPage('A', 211, journal), RecordingPage('B', 212, journal),
                                       RecordingPage('C', 213, journal), RecordingPage('D', 214, journal),
                                       RecordingPage('E', 215, journal)};
    // Maps 'A'..'E' to index 0..4.
    RecordingPage& page(char c) { return pages[static_cast<std::size_t>(c - 'A')]; }

    // Sends a click notification for the button id. This runs the handler even when the button is
    // disabled.
    void Press(int id) { ui::testing::SendClicked(*this, id); }
    // Back, Next, Finish as "on", "off" or "-" (hidden).
    std::string Buttons() {
        std::string s;
        for (int id : {ui::ID_WIZBACK, ui::ID_WIZNEXT, ui::ID_WIZFINISH}) {
            const ui::Wnd b = GetDlgItem(id);
            if (!s.empty()) s += "/";
            // Hidden is tested before enabled, so a hidden button reads "-" whatever its enabled
            // state.
            s += b.widget()->isHidden() ? "-" : b.IsWindowEnabled() ? "on" : "off";
        }
        return s;
    }
    void ClearJournal() { journal.clear(); }
    void Handle(ui::UINT message, std::function<void()> f) {
        OnMessage(message, [f = std::move(f)](ui::WPARAM, ui::LPARAM) {
            f();
            return 0;
        });
    }
    // An entry that sees `message` first and passes it on to the sheet's
    // own processing while `f` returns true.
    void Intercept(ui::UINT message, std::function<bool(ui::LPARAM)> f) {
        // `Default()` lets the sheet's own processing run, which applies wizard button flags.
        // Returning 0 instead keeps the message from the sheet.
        OnMessage(message, [this, f = std::move(f)](ui::WPARAM, ui::LPARAM l) { return f(l) ? Default() : 0; });
    }
};

// Runs the sheet with `body` inside its modal loop; the sheet is cancelled
// afterwards unless the body ended it. Returns DoModal's result.
int RunSheet(TestSheet& sheet, std::function<void()> body) {
    // `body` runs once the modal loop is up. If the sheet is still running afterwards, it is ended
    // with -2, so `DoModal` returns -2 unless the body closed the sheet.
    ui::testing::WhenModal([&sheet, body = std::move(body)](ui::Dialog&) {
        body();
        if (sheet.IsModalRunning()) sheet.EndDialog(-2);
    });
    return sheet.DoModal();
}

using Journal = std::vector<std::string>;

// The first Next makes B (Init then Set). After Back and Next again, B is only activated (Set),
// and the value changed while it was hidden shows in its edit.
TEST(Wizard, NextMakesAPageOnceAndShowsItsChangedMemberAgain) {
    TestSheet sheet;
    RunSheet(sheet, [&] {
        EXPECT_EQ(sheet.journal, (Journal{"A.Init", "A.Set"}));
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        sheet.ClearJournal();
        sheet.Press(ui::ID_WIZNEXT);
        // The page being left is asked Next first, then Kill; only then is the new page made and
        // activated.
        EXPECT_EQ(sheet.journal, (Journal{"A.Next", "A.Kill", "B.Init", "B.Set"}));
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_TRUE(sheet.page('A').widget()->isHidden());
        EXPECT_FALSE(sheet.page('B').widget()->isHidden());
        // Every page fills the page area: the largest template (E, 230 x 120).
        EXPECT_EQ(sheet.page('B').GetClientRect(), (ui::Rect{0, 0, 345, 195}));

        sheet.Press(ui::ID_WIZBACK);
        // The text is changed while B is hidden after Back, so the check below shows that
        // reactivation writes it into the edit.
        sheet.page('B').text = u"changed";
        sheet.ClearJournal();
        sheet.Press(ui::ID_WIZNEXT);
        EXPECT_EQ(sheet.journal, (Journal{"A.Next", "A.Kill", "B.Set"}));
        EXPECT_EQ(sheet.page('B').GetDlgItem(1000).GetWindowText(), u"changed");
        EXPECT_EQ(sheet.GetActivePage(), &sheet.page('B'));
    });
}

TEST(Wizard, AnswersThatGoNowhereRunOnlyTheirHandler) {
    struct Case {
        const char* name;
        std::function<void(TestSheet&)> arrange;
        int press;
        Journal expected;
        int active;
    };
    // Each case gives an arrangement, a button and the journal expected after the press. In every
    // case the press leaves the active page where it was, so no Kill or Set follows the handler,
    // except that a refused Kill is still logged.
    const std::vector<Case> cases = {
        {"Next stays", [](TestSheet& s) { s.page('A').next = -1; }, ui::ID_WIZNEXT, {"A.Next"}, 0},
        {"Next to an unknown id", [](TestSheet& s) { s.page('A').next = 999; }, ui::ID_WIZNEXT, {"A.Next"}, 0},
        {"Next on the last page", [](TestSheet& s) { s.SetActivePage(4); }, ui::ID_WIZNEXT, {"E.Next"}, 4},
        {"Back on the first page", [](TestSheet&) {}, ui::ID_WIZBACK, {"A.Back"}, 0},
        {"Kill refused", [](TestSheet& s) { s.page('A').kill = false; }, ui::ID_WIZNEXT, {"A.Next", "A.Kill"}, 0},
    };
    // A fresh sheet per case keeps one case's answers and made pages out of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSheet sheet;
        RunSheet(sheet, [&] {
            c.arrange(sheet);
            sheet.ClearJournal();
            sheet.Press(c.press);
            EXPECT_EQ(sheet.journal, c.expected);
            EXPECT_EQ(sheet.GetActiveIndex(), c.active);
        });
    }
}

TEST(Wizard, JumpsByIdAndPassesOverARefusingPage) {
    TestSheet sheet;
    RunSheet(sheet, [&] {
        // `kD` is D's template id, so Next from A jumps straight to index 3.
        sheet.page('A').next = kD;
        sheet.Press(ui::ID_WIZNEXT);
        EXPECT_EQ(sheet.GetActiveIndex(), 3);
        // B is skipped by the jump, so it is never made and has no window.
        EXPECT_TRUE(sheet.page('B').IsNull()) << "pages passed by a jump are not made";
        sheet.Press(ui::ID_WIZBACK);
        // Back from D goes to the previous index (C), not back to A where the jump started.
        EXPECT_EQ(sheet.GetActiveIndex(), 2);

        sheet.page('C').setActive = false;
        sheet.SetActivePage(1);
        ASSERT_EQ(sheet.GetActiveIndex(), 1);
        sheet.ClearJournal();
        sheet.Press(ui::ID_WIZNEXT);
        // C refuses activation, so after its Set entry the sheet goes on to D; C is not made a
        // second time.
        EXPECT_EQ(sheet.journal, (Journal{"B.Next", "B.Kill", "C.Set", "D.Set"}));
        EXPECT_EQ(sheet.GetActiveIndex(), 3);
        EXPECT_TRUE(sheet.page('C').widget()->isHidden());
        sheet.Press(ui::ID_WIZBACK);
        // Back from D passes over C, which still refuses, and lands on B.
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
    });
}

TEST(Wizard, SetActivePageAsksTheActivePageFirstAndReactivatesItself) {
    TestSheet sheet;
    // Before `DoModal`, `SetActivePage` only picks the first page shown, so A is never made.
    sheet.SetActivePage(2);  // before DoModal: the first page shown
    RunSheet(sheet, [&] {
        EXPECT_EQ(sheet.journal, (Journal{"C.Init", "C.Set"}));
        EXPECT_TRUE(sheet.page('A').IsNull());
        sheet.ClearJournal();
        // Activating the page that is already active still asks it to Kill and then Set again.
        EXPECT_TRUE(sheet.SetActivePage(2));
        EXPECT_EQ(sheet.journal, (Journal{"C.Kill", "C.Set"}));
        sheet.page('C').kill = false;
        // The active page refuses Kill, so the change fails and C stays active.
        EXPECT_FALSE(sheet.SetActivePage(&sheet.page('E')));
        EXPECT_EQ(sheet.GetActiveIndex(), 2);
        // Only five pages exist, so index 7 fails.
        EXPECT_FALSE(sheet.SetActivePage(7));
    });
}

TEST(Wizard, ButtonFlagsApplyWhenDispatched) {
    TestSheet sheet;
    RunSheet(sheet, [&] {
        EXPECT_EQ(sheet.Buttons(), "on/on/-") << "before any flags";
        // In this table, 1 alone enables Back and 2 alone enables Next. 4 and 8 hide Next and show
        // Finish, enabled for 4 and disabled for 8. So 5 = 1 | 4 gives "on/-/on".
        const std::vector<std::pair<ui::LPARAM, std::string>> table = {
            {0, "off/off/-"}, {1, "on/off/-"}, {2, "off/on/-"}, {3, "on/on/-"},
            {4, "off/-/on"},  {8, "off/-/off"}, {5, "on/-/on"},
        };
        for (const auto& [flags, expected] : table) {
            SCOPED_TRACE(flags);
            // The flags are posted, so they apply only when the queue runs. The wait loop gives
            // them that chance before the check.
            ui::PostMessageW(ui::HwndOf(sheet), ui::PSM_SETWIZBUTTONS, 0, flags);
            ProcessEventsUntil([&] { return sheet.Buttons() == expected; });
            EXPECT_EQ(sheet.Buttons(), expected);
        }
    });
}

TEST(Wizard, ADerivedSheetSeesButtonFlagsFirstAndAppliesThemWithDefault) {
    TestSheet sheet;
    std::vector<std::pair<ui::LPARAM, std::string>> seen;  // the flags, and the buttons then
    bool passOn = true;
    sheet.Intercept(ui::PSM_SETWIZBUTTONS, [&](ui::LPARAM flags) {
        // The buttons are read before `Default()` runs, so the intercept sees the flags while the
        // old state "on/on/-" still shows.
        seen.emplace_back(flags, sheet.Buttons());
        return passOn;
    });
    RunSheet(sheet, [&] {
        sheet.SetWizardButtons(ui::PSWIZB_BACK);
        ASSERT_TRUE(ProcessEventsUntil([&] { return seen.size() == 1; }));
        EXPECT_EQ(seen[0], (std::pair<ui::LPARAM, std::string>{ui::PSWIZB_BACK, "on/on/-"}));
        EXPECT_EQ(sheet.Buttons(), "on/off/-");
        // With `passOn` false the intercept returns 0, so `Default()` is not called and the
        // buttons keep their state.
        passOn = false;  // kept from the sheet: the buttons stay
        sheet.SetWizardButtons(ui::PSWIZB_FINISH);
        ASSERT_TRUE(ProcessEventsUntil([&] { return seen.size() == 2; }));
        EXPECT_EQ(sheet.Buttons(), "on/off/-");
    });
}

// Flags posted inside a page handler apply only after the handler returns, in post order. A
// message posted after them sees the last flags, "on/on/-".
TEST(Wizard, ButtonsPostedInsideAHandlerApplyAfterItInOrder) {
    TestSheet sheet;
    std::string during;
    sheet.page('A').next = -1;
    sheet.page('A').onNext = [&] {
        sheet.SetWizardButtons(ui::PSWIZB_BACK);
        sheet.SetWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
        sheet.PostMessage(ui::WM_APP + 1);  // behind both in the one queue
        // Still "off/off/-": neither post has run while the handler is active.
        during = sheet.Buttons();
    };
    std::string atApp;
    sheet.Handle(ui::WM_APP + 1, [&] { atApp = sheet.Buttons(); });
    RunSheet(sheet, [&] {
        sheet.SetWizardButtons(0);
        ProcessEventsUntil([&] { return sheet.Buttons() == "off/off/-"; });
        // Next is disabled, but a sent click still runs A's `OnWizardNext`, which stays on A
        // because `next` is -1.
        sheet.Press(ui::ID_WIZNEXT);  // a disabled button still takes a sent click
        EXPECT_EQ(during, "off/off/-");
        ProcessEventsUntil([&] { return !atApp.empty(); });
        EXPECT_EQ(atApp, "on/on/-");
    });
}

// A page's activation turns Next off: it is off as the page shows, before
// any event runs, and flags posted for the page left (or for a page that
// refused) never come after it. Other messages keep their places.
TEST(Wizard, ButtonsAPageAsksForOnActivationHoldBeforeItTakesInput) {
    // A's posted flags and B's (B refused) are dropped. C's flags apply as C shows, so "on/off/-"
    // holds before any queued event. The `WM_APP` post between C's flags runs later but sees both
    // already applied.
    TestSheet sheet;
    std::vector<ui::LPARAM> seen;
    sheet.Intercept(ui::PSM_SETWIZBUTTONS, [&](ui::LPARAM flags) {
        seen.push_back(flags);
        return true;
    });
    sheet.page('A').onNext = [&] { sheet.SetWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT); };
    sheet.page('B').setActive = false;
    sheet.page('B').onSet = [&] { sheet.SetWizardButtons(ui::PSWIZB_NEXT); };
    sheet.page('C').onSet = [&] {
        sheet.SetWizardButtons(0);
        sheet.PostMessage(ui::WM_APP + 1);
        sheet.SetWizardButtons(ui::PSWIZB_BACK);
    };
    std::string atApp;
    sheet.Handle(ui::WM_APP + 1, [&] { atApp = sheet.Buttons(); });
    RunSheet(sheet, [&] {
        // This post is for A and is dropped by the move, which is why `seen` never holds
        // `PSWIZB_NEXT`.
        sheet.SetWizardButtons(ui::PSWIZB_NEXT);  // for A, and never applied
        sheet.Press(ui::ID_WIZNEXT);
        ASSERT_EQ(sheet.GetActiveIndex(), 2);
        // Only C's two posts reach the sheet, in the order C made them.
        EXPECT_EQ(seen, (std::vector<ui::LPARAM>{0, ui::PSWIZB_BACK}));
        EXPECT_EQ(sheet.Buttons(), "on/off/-");
        // The Enter comes before any queued event is processed. Next is already off, so Enter does
        // not move the page.
        ui::testing::KeyClick(sheet.page('C').GetDlgItem(1000), ui::VK_RETURN);
        EXPECT_EQ(sheet.GetActiveIndex(), 2) << "Enter finds Next off";
        ASSERT_TRUE(ProcessEventsUntil([&] { return !atApp.empty(); }));
        EXPECT_EQ(atApp, "on/off/-");
        EXPECT_EQ(seen.size(), 2u);

        // Posted later from a handler, the flags wait for the queue again.
        sheet.SetWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
        // A post made after activation is not applied at once, unlike the flags from C's
        // activation.
        EXPECT_EQ(sheet.Buttons(), "on/off/-");
        ASSERT_TRUE(ProcessEventsUntil([&] { return sheet.Buttons() == "on/on/-"; }));
    });
}

// Enter on a page's edit acts as the shown Next or Finish, but only if that button is enabled. A
// focused push button takes Enter for itself. With Finish shown, Enter ends the sheet with
// `ID_WIZFINISH`.
TEST(Wizard, EnterPressesTheShownNextOrFinishWhenEnabled) {
    TestSheet sheet;
    sheet.page('A').next = -1;
    const int result = RunSheet(sheet, [&] {
        ui::Wnd edit = sheet.page('A').GetDlgItem(1000);
        edit.SetFocus();
        sheet.ClearJournal();
        ui::testing::KeyClick(edit, ui::VK_RETURN);
        // Only Next runs, because `next` is -1 and A stays active.
        EXPECT_EQ(sheet.journal, (Journal{"A.Next"}));

        sheet.SetWizardButtons(ui::PSWIZB_BACK);
        ProcessEventsUntil([&] { return sheet.Buttons() == "on/off/-"; });
        sheet.ClearJournal();
        ui::testing::KeyClick(edit, ui::VK_RETURN);
        // Next is disabled, so Enter runs nothing.
        EXPECT_TRUE(sheet.journal.empty());

        // A focused push button of the page takes Enter itself.
        int pressed = 0;
        sheet.page('A').widget();
        QObject::connect(qobject_cast<QAbstractButton*>(sheet.page('A').GetDlgItem(1001).widget()),
                         &QAbstractButton::clicked, [&pressed] { ++pressed; });
        ui::testing::KeyClick(sheet.page('A').GetDlgItem(1001), ui::VK_RETURN);
        EXPECT_EQ(pressed, 1);
        EXPECT_TRUE(sheet.journal.empty());

        sheet.SetWizardButtons(ui::PSWIZB_FINISH);
        ProcessEventsUntil([&] { return sheet.Buttons() == "off/-/on"; });
        ui::testing::KeyClick(edit, ui::VK_RETURN);
    });
    // Finish ends the sheet from A without a Kill: the journal holds only "A.Finish".
    EXPECT_EQ(result, ui::ID_WIZFINISH);
    EXPECT_EQ(sheet.journal, (Journal{"A.Finish"}));
}

// Template 217 as a child panel of page A: an option button, a static and a
// push button; it leaves every key to the page and the sheet.
class PanelOnPage : public ui::Dialog {
public:
    PanelOnPage() : Dialog(qz::res::ThisModule(), 217) {}
};

// The panel is created inside A's `OnInitDialog`, because the page's window exists only from then
// on. It is placed at x = 200 within the page.
void AddPanel(TestSheet& sheet, PanelOnPage& panel) {
    RecordingPage& a = sheet.page('A');
    a.onInit = [&a, &panel] {
        ASSERT_TRUE(panel.CreateChild(a));
        panel.MoveWindow(200, 0, 150, 130);
    };
}

// Enter on the panel's push button clicks only that button. Enter on its option button goes up to
// the sheet's Next, and B is made as with a pressed Next.
TEST(WizardKeys, EnterOnAChildPanelsOptionButtonPressesTheSheetsNext) {
    TestSheet sheet;
    PanelOnPage panel;
    AddPanel(sheet, panel);
    int pushed = 0;
    RunSheet(sheet, [&] {
        QObject::connect(qobject_cast<QAbstractButton*>(panel.GetDlgItem(1202).widget()), &QAbstractButton::clicked,
                         [&pushed] { ++pushed; });
        // The panel's push button takes Enter itself.
        panel.GetDlgItem(1202).SetFocus();
        sheet.ClearJournal();
        ui::testing::KeyClick(panel.GetDlgItem(1202), ui::VK_RETURN);
        EXPECT_EQ(pushed, 1);
        EXPECT_TRUE(sheet.journal.empty());

        panel.GetDlgItem(1200).SetFocus();
        ui::testing::KeyClick(panel.GetDlgItem(1200), ui::VK_RETURN);
        EXPECT_EQ(sheet.journal, (Journal{"A.Next", "A.Kill", "B.Init", "B.Set"}));
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_EQ(pushed, 1);
    });
}

// `GetKeyState` reports Shift from the modifiers of the key being handled, so a Tab read while the
// test override says Shift is down still counts as unshifted. Outside key handling, it returns the
// current (overridden) state.
TEST(WizardKeys, ShiftTabIsReadThroughGetKeyStateOfTheKeyBeingHandled) {
    TestSheet sheet;
    PanelOnPage panel;
    AddPanel(sheet, panel);
    std::vector<bool> shifted;  // per Tab key-down the page saw
    // Each Tab key-down is recorded and swallowed, so focus does not move between the key clicks.
    sheet.page('A').preTranslate = [&](ui::UINT message, ui::WPARAM key) {
        if (message != ui::WM_KEYDOWN || key != ui::VK_TAB) return false;
        shifted.push_back(ui::GetKeyState(ui::VK_SHIFT) < 0);
        return true;
    };
    RunSheet(sheet, [&] {
        QWidget* edit = sheet.page('A').GetDlgItem(1000).widget();
        QWidget* option = panel.GetDlgItem(1200).widget();
        // Qt delivers Shift+Tab as `Key_Backtab`; the page still sees it as a `VK_TAB` key-down.
        QTest::keyClick(edit, Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(edit, Qt::Key_Tab);
        // A key on the panel's option button goes through A's `PreTranslateMessage`, so it is
        // recorded as well.
        QTest::keyClick(option, Qt::Key_Backtab, Qt::ShiftModifier);  // from the panel, through the page
        // The key's own modifiers count, not the keyboard's state now.
        ui::SetAsyncKeyStateForTesting(ui::kTestShift);
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_LT(ui::GetKeyState(ui::VK_SHIFT), 0) << "outside a key, the current state";
        ui::SetAsyncKeyStateForTesting(-1);
    });
    // Four Tab key-downs in order: two shifted from their own modifiers, two unshifted, the last
    // despite the override.
    EXPECT_EQ(shifted, (std::vector<bool>{true, false, true, false}));
}

// Left and right button releases on a static reach the page's `PreTranslateMessage` exactly once,
// both on the page's own static and on the panel's.
TEST(WizardKeys, AButtonReleaseOnAStaticReachesThePageOnce) {
    TestSheet sheet;
    PanelOnPage panel;
    AddPanel(sheet, panel);
    std::vector<ui::UINT> releases;
    sheet.page('A').preTranslate = [&](ui::UINT message, ui::WPARAM) {
        if (message == ui::WM_LBUTTONUP || message == ui::WM_RBUTTONUP) releases.push_back(message);
        return false;
    };
    RunSheet(sheet, [&] {
        QWidget* pageStatic = sheet.page('A').GetDlgItem(1002).widget();
        QWidget* panelStatic = panel.GetDlgItem(1201).widget();
        QTest::mouseClick(pageStatic, Qt::LeftButton, Qt::NoModifier, pageStatic->rect().center());
        QTest::mouseClick(pageStatic, Qt::RightButton, Qt::NoModifier, pageStatic->rect().center());
        QTest::mouseClick(panelStatic, Qt::LeftButton, Qt::NoModifier, panelStatic->rect().center());
        QTest::mouseClick(pageStatic, Qt::MiddleButton, Qt::NoModifier, pageStatic->rect().center());
    });
    // Three releases: left and right on the page's static, then left on the panel's; the filter
    // records only left and right.
    EXPECT_EQ(releases, (std::vector<ui::UINT>{ui::WM_LBUTTONUP, ui::WM_RBUTTONUP, ui::WM_LBUTTONUP}));
}

// While Cancel is disabled, none of Esc, `close()`, `SC_CLOSE` or the script's cancel answer ends
// the sheet or asks a page. After Cancel is enabled again, the second cancel answer ends the sheet
// with `IDCANCEL`.
TEST(Wizard, EscCloseBoxAndScriptCancelDoNothingWhileCancelIsDisabled) {
    TestSheet sheet;
    ui::testing::WhenModal([&](ui::Dialog&) {
        sheet.GetDlgItem(ui::IDCANCEL).EnableWindow(false);
        sheet.ClearJournal();
        ui::testing::KeyClick(sheet.page('A').GetDlgItem(1000), ui::VK_ESCAPE);
        sheet.widget()->close();
        sheet.SendMessage(ui::WM_SYSCOMMAND, ui::SC_CLOSE);
    });
    ui::testing::Answer(ui::ModalAnswer::Cancel());  // the script's "cancel"
    ui::testing::WhenModal([&](ui::Dialog&) {
        EXPECT_TRUE(sheet.IsModalRunning());
        EXPECT_TRUE(sheet.journal.empty());
        sheet.GetDlgItem(ui::IDCANCEL).EnableWindow(true);
    });
    ui::testing::Answer(ui::ModalAnswer::Cancel());
    EXPECT_EQ(sheet.DoModal(), ui::IDCANCEL);
    // Only the final cancel reached A: it was asked, then reset.
    EXPECT_EQ(sheet.journal, (Journal{"A.Query", "A.Reset"}));
}

// Cancel asks only the active page. If that page refuses, the sheet stays modal. If it accepts,
// every page made so far is reset, in page order; C, D and E were never made and get no Reset.
TEST(Wizard, CancelAsksTheActivePageAndResetsEveryMadePage) {
    TestSheet sheet;
    const int result = RunSheet(sheet, [&] {
        sheet.Press(ui::ID_WIZNEXT);
        sheet.page('B').queryCancel = false;
        sheet.ClearJournal();
        ui::testing::KeyClick(sheet.page('B').GetDlgItem(1000), ui::VK_ESCAPE);
        EXPECT_EQ(sheet.journal, (Journal{"B.Query"}));
        EXPECT_TRUE(sheet.IsModalRunning());
        sheet.page('B').queryCancel = true;
        sheet.ClearJournal();
        sheet.Press(ui::IDCANCEL);
    });
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_EQ(sheet.journal, (Journal{"B.Query", "A.Reset", "B.Reset"}));
}

// B's timers keep firing after B is hidden behind D. Setting the same id again before it fires
// replaces the timer, so there is one fire.
TEST(Wizard, PageTimersRunWhileThePageIsHidden) {
    TestSheet sheet;
    RecordingPage& b = sheet.page('B');
    b.onInit = [&b] {
        // Both timers are set from B's `OnInitDialog`, so they start when B is first made.
        b.SetTimer(7, 10);
        b.SetTimer(0, 10);
    };
    // Each timer kills itself on its first fire, so each id fires once.
    b.onTimer = [&b](int id) { b.KillTimer(static_cast<ui::UINT>(id)); };
    RunSheet(sheet, [&] {
        sheet.Press(ui::ID_WIZNEXT);
        sheet.SetActivePage(3);
        ASSERT_EQ(sheet.GetActiveIndex(), 3);
        EXPECT_TRUE(ProcessEventsUntil([&] { return b.timerFires.size() >= 2; }));
        std::vector<int> fires = b.timerFires;
        // The two timers share one period, so their fire order is not checked; the ids are sorted
        // first.
        std::sort(fires.begin(), fires.end());
        EXPECT_EQ(fires, (std::vector<int>{0, 7}));

        // Armed again before it fired: one timer, one fire.
        b.timerFires.clear();
        b.SetTimer(3, 30);
        b.SetTimer(3, 30);
        EXPECT_TRUE(ProcessEventsUntil([&] { return !b.timerFires.empty(); }));
        // `KillTimer` fails because the fire already killed the only timer with id 3.
        EXPECT_FALSE(b.KillTimer(3)) << "the one fire killed the only timer";
        EXPECT_EQ(b.timerFires, (std::vector<int>{3}));
    });
}

TEST(Wizard, TitleAndLabels) {
    TestSheet sheet;
    // The labels expected below come from this resource language; the default is restored after
    // the run.
    qz::res::ThisModule().setLanguage(1031);
    RunSheet(sheet, [&] {
        // The sheet takes the active page's caption as its title. A page without a caption, such
        // as C, falls back to the title given to the sheet.
        EXPECT_EQ(sheet.GetWindowText(), u"Page A");
        sheet.SetActivePage(2);
        EXPECT_EQ(sheet.GetWindowText(), u"Test wizard") << "C's template has no caption";
        sheet.SetTitle(u"Renamed");
        EXPECT_EQ(sheet.GetWindowText(), u"Renamed");
        EXPECT_EQ(sheet.GetDlgItem(ui::ID_WIZBACK).GetWindowText(), u"< Zurück");
        EXPECT_EQ(sheet.GetDlgItem(ui::ID_WIZNEXT).GetWindowText(), u"Weiter >");
        EXPECT_EQ(sheet.GetDlgItem(ui::ID_WIZFINISH).GetWindowText(), u"Fertigstellen");
        EXPECT_EQ(sheet.GetDlgItem(ui::IDCANCEL).GetWindowText(), u"Abbrechen");
        EXPECT_FALSE(sheet.widget()->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    });
    qz::res::ThisModule().setLanguage(qz::res::kDefaultLanguage);
    // The modal record keeps the caption the sheet had when it opened, which was A's.
    EXPECT_EQ(ui::testing::Modals().Records().back().caption, u"Page A");
}

TEST(Wizard, WithoutPagesDoModalFails) {
    ui::WizardSheet empty(qz::res::ThisModule(), u"Empty");
    // With no pages, `DoModal` fails and returns -1.
    EXPECT_EQ(empty.DoModal(), -1);
}

// A worker floods a hidden page; a box opened by one of the messages keeps
// the rest coming in order; a post after the sheet closed is dropped.
TEST(Wizard, PostedMessagesArriveInOrderAlsoWhileABoxIsOpen) {
    constexpr int kCount = 42001;
    constexpr ui::UINT kItem = ui::WM_APP + 10;
    constexpr ui::UINT kEnd = ui::WM_APP + 11;
    TestSheet sheet;
    RecordingPage& b = sheet.page('B');
    int received = 0;
    bool inOrder = true;
    int duringBox = 0;
    // Each item must carry the count received so far, so any reordering clears `inOrder`. Item 100
    // opens a modal box inside the handler, and the posts must keep arriving in that nested loop.
    b.Handle(kItem, [&](ui::WPARAM i) {
        inOrder = inOrder && static_cast<int>(i) == received;
        ++received;
        if (received == 100) {
            ui::Dialog box(qz::res::ThisModule(), 202, &sheet);
            box.DoModal();
        }
    });
    // The end message comes after every item, so the sheet finishes only once all items have
    // arrived.
    b.Handle(kEnd, [&](ui::WPARAM) { sheet.EndDialog(ui::ID_WIZFINISH); });
    std::thread worker;
    ui::HWND hidden = nullptr;
    ui::testing::WhenModal([&](ui::Dialog&) {
        // Next then Back makes B and then hides it, so the worker posts to a made but hidden page.
        sheet.Press(ui::ID_WIZNEXT);
        sheet.Press(ui::ID_WIZBACK);
        ASSERT_TRUE(b.widget()->isHidden());
        hidden = ui::HwndOf(b);
        // The worker posts without waiting, so items pile up in the queue faster than they are
        // handled.
        worker = std::thread([hidden] {
            for (int i = 0; i < kCount; ++i) ui::PostMessageW(hidden, kItem, static_cast<ui::WPARAM>(i), 0);
            ui::PostMessageW(hidden, kEnd, 0, 0);
        });
        EXPECT_TRUE(ProcessEventsUntil([&] { return !sheet.IsModalRunning(); }, 60000));
    });
    // The box opened by message 100 stays until many more came.
    ui::testing::WhenModal([&](ui::Dialog& box) {
        // More items arrive while the box is open; `duringBox` counts those received since item
        // 100.
        EXPECT_TRUE(ProcessEventsUntil([&] { return received >= 20000; }, 60000));
        duringBox = received - 100;
        box.EndDialog(ui::IDOK);
    });
    const int result = sheet.DoModal();
    // A joinable `std::thread` calls `std::terminate` when destroyed, so the worker is joined
    // before the test ends.
    worker.join();
    EXPECT_EQ(result, ui::ID_WIZFINISH);
    EXPECT_EQ(received, kCount);
    EXPECT_TRUE(inOrder);
    EXPECT_GT(duringBox, 0);
    // The post to B's dead handle is accepted and queued. When it runs there is no window, so
    // `received` stays at `kCount`.
    EXPECT_TRUE(ui::PostMessageW(hidden, kItem, 0, 0)) << "queued, and dropped when it comes to run";
    ui::testing::ProcessEvents();
    EXPECT_EQ(received, kCount);
}

}  // namespace

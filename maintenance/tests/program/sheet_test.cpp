// The maintenance wizard: its 52 pages in order, moving between them, the
// delayed buttons, the Cancel text and the About entry of the system menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <chrono>
#include <string>
#include <vector>

#include "maintenance/src/sheet.h"
#include "platform_testing/temp_root.h"
#include "test_app.h"
#include "ui/wizard.h"
#include "ui_testing/ui_testing.h"

namespace {

using servicetool::CRuloSheet;
using ui::testing::Modals;
using ui::testing::WhenModal;

// Runs `f` on the running sheet, then cancels it. The main page lists the
// printers of a machine of its own.
void OnSheet(CRuloSheet& sheet, const std::function<void(CRuloSheet&)>& f) {
    const qz::testing::TempRoot machine;
    WhenModal([&](ui::Dialog&) {
        f(sheet);
        sheet.EndDialog(ui::IDCANCEL);
    });
    sheet.DoModal();
}

int ActiveId(const CRuloSheet& sheet) {
    const ui::PropertyPage* page = sheet.GetActivePage();
    return page != nullptr ? page->templateId() : -1;
}

TEST(RuloSheet, PagesInTheWizardOrder) {
    servicetool::testing::TestApp app;
    CRuloSheet sheet;
    const std::vector<int> expected = {
        101, 512, 159, 160, 161, 162, 163, 164, 103, 104, 105, 106, 107, 108, 109, 517, 112, 113,
        114, 115, 116, 117, 140, 141, 142, 143, 120, 121, 122, 123, 124, 125, 126, 127, 130, 135,
        136, 132, 131, 144, 145, 146, 147, 148, 149, 156, 150, 151, 152, 153, 154, 155};
    std::vector<int> ids;
    for (int i = 0; i < sheet.GetPageCount(); ++i) ids.push_back(sheet.GetPage(i)->templateId());
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(sheet.GetReturnPage(), -1);
}

TEST(RuloSheet, NextAndBackFollowTheOrderAndGotoPageFindsById) {
    servicetool::testing::TestApp app;
    CRuloSheet sheet;
    OnSheet(sheet, [](CRuloSheet& s) {
        EXPECT_EQ(ActiveId(s), 101);
        s.GotoPage(136);
        EXPECT_EQ(ActiveId(s), 136);
        // Its own buttons come after the delay.
        ASSERT_TRUE(ui::testing::ProcessEventsUntil([&] { return s.GetDlgItem(ui::ID_WIZNEXT).IsWindowEnabled(); }));
        ui::testing::Click(s.GetDlgItem(ui::ID_WIZNEXT));
        EXPECT_EQ(ActiveId(s), 132);
        s.GotoPage(148);
        EXPECT_FALSE(s.GetDlgItem(ui::ID_WIZBACK).IsWindowEnabled()) << "off as the page shows";
        ASSERT_TRUE(ui::testing::ProcessEventsUntil([&] { return s.GetDlgItem(ui::ID_WIZBACK).IsWindowEnabled(); }));
        ui::testing::Click(s.GetDlgItem(ui::ID_WIZBACK));
        EXPECT_EQ(ActiveId(s), 147);
        s.GotoPage(130);
        EXPECT_EQ(s.GetActiveIndex(), 34);  // the 35th slot
        s.GotoPage(999);
        EXPECT_EQ(s.GetActiveIndex(), 34);
        EXPECT_EQ(s.FindPage(130), s.GetActivePage());
        EXPECT_EQ(s.FindPage(999), nullptr);
    });
}

// The program's sheet, recording each set-wizard-buttons message it applies:
// the flags and what its real buttons show afterwards.
class RecordingSheet : public CRuloSheet {
public:
    struct Applied {
        unsigned flags;
        unsigned shown;
    };
    static constexpr ui::UINT kSettled = ui::WM_APP + 77;

    RecordingSheet() {
        OnMessage(ui::PSM_SETWIZBUTTONS, [this](ui::WPARAM, ui::LPARAM flags) {
            const ui::LRESULT result = Default();
            applied.push_back({static_cast<unsigned>(flags), Shown()});
            return result;
        });
        OnMessage(kSettled, [this](ui::WPARAM, ui::LPARAM) {
            settled = true;
            return 0;
        });
    }

    // The flags the buttons show: Back enabled 1; Finish in Next's place 4
    // when enabled, 8 when not; else Next enabled 2.
    unsigned Shown() const {
        const ui::Wnd finish = GetDlgItem(ui::ID_WIZFINISH);
        unsigned flags = GetDlgItem(ui::ID_WIZBACK).IsWindowEnabled() ? 1u : 0u;
        if (!finish.widget()->isHidden()) return flags | (finish.IsWindowEnabled() ? 4u : 8u);
        return flags | (GetDlgItem(ui::ID_WIZNEXT).IsWindowEnabled() ? 2u : 0u);
    }

    // Runs what was posted so far: a marker posted after it comes last.
    void Drain() {
        settled = false;
        PostMessage(kSettled);
        EXPECT_TRUE(ui::testing::ProcessEventsUntil([this] { return settled; }));
    }

    std::vector<Applied> applied;
    bool settled = false;
};

TEST(RuloSheet, DelayedButtonsReachTheRealButtons) {
    using std::chrono::milliseconds;
    constexpr unsigned kPeriod = wizardkit::kMaintenanceButtons.periodMs;
    const struct {
        std::vector<unsigned> requests;  // one right after the other
        std::vector<unsigned> applied;   // one at once for each, then the timer's
    } cases[] = {
        {{3}, {0, 3}},
        {{4}, {8, 4}},
        {{8}, {8, 8}},
        {{0}, {0, 0}},
        {{3, 3}, {0, 0, 3}},  // re-armed before it fired: one delayed 3
    };
    servicetool::testing::TestApp app;
    ui::testing::ManualTimers timers;
    RecordingSheet sheet;
    std::size_t settledAt = 0;
    OnSheet(sheet, [&](CRuloSheet&) {
        // Whatever the first page asked for is dropped: its timers killed,
        // its posted flags applied before the marker posted after them.
        for (ui::UINT id = 0; id < 16; ++id) sheet.KillTimer(id);
        sheet.Drain();
        settledAt = sheet.applied.size();

        for (const auto& c : cases) {
            const std::size_t from = sheet.applied.size();
            for (unsigned flags : c.requests) sheet.SetWizardButtonsLater(flags);
            const auto appliedSince = [&] {
                std::vector<unsigned> flags;
                std::vector<unsigned> shown;
                for (std::size_t i = from; i < sheet.applied.size(); ++i) {
                    flags.push_back(sheet.applied[i].flags);
                    shown.push_back(sheet.applied[i].shown);
                }
                EXPECT_EQ(flags, shown) << c.requests.front();
                return flags;
            };
            // The request itself comes from its timer, not before its period
            // is up, and the timer is gone then.
            timers.Advance(milliseconds(kPeriod - 1));
            sheet.Drain();
            EXPECT_EQ(appliedSince(), std::vector<unsigned>(c.applied.begin(), c.applied.end() - 1))
                << c.requests.front();
            timers.Advance(milliseconds(1));
            sheet.Drain();
            EXPECT_EQ(appliedSince(), c.applied) << c.requests.front();
            EXPECT_FALSE(sheet.KillTimer(c.requests.back())) << c.requests.front();
        }
    });
    // Nothing came late: a second fire would have shown in a later case.
    EXPECT_EQ(sheet.applied.size() - settledAt, 11u);
}

// The latest decision on the buttons wins: flags set at once drop the
// delayed ones still to come, and a page's activation drops those of the
// page before, so a late timer never turns a button on (or off) again.
TEST(RuloSheet, DelayedButtonsStillToComeGiveWayToLaterOnes) {
    using std::chrono::milliseconds;
    constexpr unsigned kPeriod = wizardkit::kMaintenanceButtons.periodMs;
    servicetool::testing::TestApp app;
    ui::testing::ManualTimers timers;
    RecordingSheet sheet;
    OnSheet(sheet, [&](CRuloSheet&) {
        timers.Advance(milliseconds(kPeriod));
        sheet.Drain();

        // Back only asked on a page, then Back and Next at once (a box ticked).
        sheet.applied.clear();
        sheet.SetWizardButtonsLater(1);
        sheet.SetWizardButtons(3);
        timers.Advance(milliseconds(kPeriod));
        sheet.Drain();
        EXPECT_EQ(sheet.applied.size(), 2u);
        EXPECT_EQ(sheet.Shown(), 3u);

        // The main page's delayed Next is still to come (Next shows already)
        // when a procedure starts: its pre-check page shows Back alone, at
        // once and for good.
        sheet.SetWizardButtonsLater(2);
        sheet.PostMessage(ui::PSM_SETWIZBUTTONS, 0, 2);
        timers.Advance(milliseconds(kPeriod / 2));
        sheet.Drain();
        ASSERT_EQ(sheet.Shown(), 2u);
        sheet.SetReturnPage(101);
        sheet.GotoPage(103);
        EXPECT_EQ(sheet.Shown(), 0u) << "off as the page shows";
        for (int step = 0; step < 3; ++step) {
            timers.Advance(milliseconds(kPeriod / 2));
            sheet.Drain();
            EXPECT_NE(sheet.Shown() & 2u, 2u) << "Next after " << (step + 1) * kPeriod / 2 << " ms";
        }
        EXPECT_EQ(sheet.Shown(), 1u);
    });
}

TEST(RuloSheet, PagesShareOneSetOfDerivedFonts) {
    servicetool::testing::TestApp app;
    CRuloSheet sheet;
    OnSheet(sheet, [](CRuloSheet& s) {
        ui::Wnd back = s.GetDlgItem(ui::ID_WIZBACK);
        ui::Wnd next = s.GetDlgItem(ui::ID_WIZNEXT);
        back.SetFont(ui::Font{-12});
        next.SetFont(ui::Font{-20});
        s.SetBoldFont(back);
        s.SetSmallFont(next);
        s.SetLargeBoldFont(s.GetDlgItem(ui::IDCANCEL));
        EXPECT_EQ(back.GetFont(), (ui::Font{-12, ui::FW_SEMIBOLD}));
        EXPECT_EQ(next.GetFont(), (ui::Font{-11, ui::FW_NORMAL}));
        EXPECT_EQ(s.GetDlgItem(ui::IDCANCEL).GetFont(), (ui::Font{-15, ui::FW_SEMIBOLD}));
    });
}

TEST(RuloSheet, CancelTextFromTheTable) {
    servicetool::testing::TestApp app;
    CRuloSheet sheet;
    OnSheet(sheet, [](CRuloSheet& s) {
        s.SetCancelText(260);
        EXPECT_EQ(s.GetDlgItem(ui::IDCANCEL).GetWindowText(), u"Close");
        s.SetCancelText(261);
        EXPECT_EQ(s.GetDlgItem(ui::IDCANCEL).GetWindowText(), u"Cancel");
        s.SetCancelText(265);  // no such text: unchanged
        EXPECT_EQ(s.GetDlgItem(ui::IDCANCEL).GetWindowText(), u"Cancel");
    });
}

TEST(RuloSheet, CaptionAndAboutEntryInTheApplicationsLanguage) {
    servicetool::testing::TestApp app;
    {
        CRuloSheet sheet;
        EXPECT_EQ(sheet.GetTitle(), u"QZK-8n Maintenance");
        OnSheet(sheet, [](CRuloSheet& s) {
            const auto& items = s.GetSystemMenu().Items();
            ASSERT_EQ(items.size(), 2u);
            EXPECT_EQ(items[0].flags, ui::MF_SEPARATOR);
            EXPECT_EQ(items[1].flags, ui::MF_STRING);
            EXPECT_EQ(items[1].id, 16u);
            EXPECT_EQ(items[1].text, u"About QZK-8n Maintenance...");
        });
    }
    // A language without tables: no text, so no entry.
    app.SetLanguage(1029);
    CRuloSheet bare;
    OnSheet(bare, [](CRuloSheet& s) { EXPECT_TRUE(s.GetSystemMenu().Items().empty()); });
}

TEST(RuloSheet, SystemCommands16To31OpenTheAboutBox) {
    servicetool::testing::TestApp app;
    CRuloSheet sheet;
    OnSheet(sheet, [&](CRuloSheet& s) {
        for (ui::UINT command : {16u, 31u}) {
            int shown = 0;
            WhenModal([&](ui::Dialog& about) {
                shown = about.templateId();
                EXPECT_EQ(about.GetWindowText(), u"QZK-8n Maintenance");
                EXPECT_EQ(about.GetDlgItem(1039).GetWindowText(), u"QZK-8n Maintenance ver 4.1.0");
                EXPECT_EQ(ui::Wnd(about).GetWindowText(), u"QZK-8n Maintenance");
                about.EndDialog(ui::IDOK);
            });
            s.SendMessage(ui::WM_SYSCOMMAND, command);
            EXPECT_EQ(shown, 100) << command;
            EXPECT_EQ(Modals().Records().back().owner.widget(), s.widget()) << command;
        }
        // No answer is queued: a box opening here would fail the test.
        const std::size_t before = Modals().Records().size();
        for (ui::UINT command : {15u, 32u}) s.SendMessage(ui::WM_SYSCOMMAND, command);
        EXPECT_EQ(Modals().Records().size(), before);
    });
}

TEST(RuloSheet, RightClickOnThePageOffersTheAboutBox) {
    servicetool::testing::TestApp app;
    CRuloSheet sheet;
    OnSheet(sheet, [](CRuloSheet& s) {
        // The page has no menu of its own: the click reaches the sheet's.
        QWidget* page = s.GetActivePage()->widget();
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), page->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(page, &click);
        QPointer<QMenu> menu;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* m = qobject_cast<QMenu*>(w); m != nullptr && m->isVisible()) menu = m;
        }
        ASSERT_NE(menu, nullptr);
        QAction* about = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->text() == QStringLiteral("About QZK-8n Maintenance...")) about = a;
        }
        ASSERT_NE(about, nullptr);
        int shown = 0;
        WhenModal([&](ui::Dialog& box) {
            shown = box.templateId();
            box.EndDialog(ui::IDOK);
        });
        about->trigger();
        menu->close();
        EXPECT_TRUE(ui::testing::ProcessEventsUntil([&] { return shown != 0; }));
        EXPECT_EQ(shown, 100);
    });
}

}  // namespace

// Property sheets of plain dialog procedures: page notifications, the sheet
// messages, OK / Apply order, and scripted answers.
#include <gtest/gtest.h>

#include <QTabBar>
#include <cstdlib>
#include <fstream>

#include "platform/resources.h"
#include "ui/propsheet.h"
#include "ui/ui.h"
#include "ui_testing/ui_testing.h"

namespace {

using ui::HWND;

// What every page saw, as "page:event".
std::vector<std::string>* journal = nullptr;
// PageProc reads these globals, and the tests set them and reset them. Because they are global, a
// test that leaves one set changes how later sheets behave.
bool refuseKill = false;
bool refuseApplyOnPage1 = false;

// PageProc logs each message as "page:event" and returns 1 for the messages it handles, 0
// otherwise. WM_INITDIALOG logs lParam, which holds the page's initParam. Notification answers go
// through DWLP_MSGRESULT: a nonzero answer to PSN_KILLACTIVE keeps the page, and PSNRET_INVALID to
// PSN_APPLY stops OK.
ui::INT_PTR PageProc(int page, HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) {
    const std::string p = std::to_string(page) + ":";
    switch (m) {
        case ui::WM_INITDIALOG: journal->push_back(p + "init " + std::to_string(l)); return 1;
        case ui::WM_COMMAND: journal->push_back(p + "command " + std::to_string(ui::LoWord(w))); return 1;
        case ui::WM_NOTIFY: {
            // For WM_NOTIFY, lParam is read as a pointer to the NMHDR, and its code selects the
            // event.
            const auto* n = reinterpret_cast<const ui::NMHDR*>(l);
            if (n->code == ui::PSN_SETACTIVE) journal->push_back(p + "setactive");
            if (n->code == ui::PSN_KILLACTIVE) {
                journal->push_back(p + "killactive");
                ui::SetWindowLongPtrW(h, ui::DWLP_MSGRESULT, refuseKill ? 1 : 0);
            }
            if (n->code == ui::PSN_APPLY) {
                journal->push_back(p + "apply");
                ui::SetWindowLongPtrW(h, ui::DWLP_MSGRESULT,
                                      page == 1 && refuseApplyOnPage1 ? ui::PSNRET_INVALID : ui::PSNRET_NOERROR);
            }
            return 1;
        }
        case ui::WM_DESTROY: journal->push_back(p + "destroy"); return 1;
        default: return 0;
    }
}

// TwoPages points the global journal at `log`, so `log` must outlive the sheet. Both pages use
// template 201, page i gets initParam 100 + i, and the header's onApply records "sheet:apply" and
// accepts.
ui::SheetHeader TwoPages(std::vector<std::string>& log) {
    journal = &log;
    ui::SheetHeader header;
    header.caption = u"Sheet";
    for (int i = 0; i < 2; ++i) {
        ui::SheetPage page;
        page.module = &qz::res::ThisModule();
        page.templateId = 201;
        // `i` is captured by value, so each page's procedure logs under its own index.
        page.proc = [i](HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) { return PageProc(i, h, m, w, l); };
        page.initParam = 100 + i;
        page.title = i == 0 ? u"First" : u"Second";
        header.pages.push_back(page);
    }
    header.onApply = [&log] {
        log.push_back("sheet:apply");
        return true;
    };
    return header;
}

QTabBar* Tabs(ui::Dialog& d) { return d.widget()->findChild<QTabBar*>(); }

TEST(PropertySheet, PagesAreMadeWhenShownAndToldAsTheSheetChanges) {
    std::vector<std::string> log;
    auto header = TwoPages(log);
    HWND sheet = nullptr;
    header.onCreate = [&sheet](HWND h) { sheet = h; };
    ui::testing::WhenModal([&](ui::Dialog& d) {
        EXPECT_EQ(Tabs(d)->count(), 2);
        EXPECT_EQ(Tabs(d)->tabText(1), "Second");
        // Only page 0 exists at first. Page 1 is initialised the first time it is selected.
        EXPECT_EQ(log, (std::vector<std::string>{"0:init 100", "0:setactive"}));
        // The sheet's messages: index of a page handle, and selecting a page.
        const auto page0 = reinterpret_cast<HWND>(ui::SendMessageW(sheet, ui::PSM_INDEXTOHWND, 0, 0));
        ASSERT_NE(page0, nullptr);
        EXPECT_EQ(ui::SendMessageW(sheet, ui::PSM_HWNDTOINDEX, reinterpret_cast<ui::WPARAM>(page0), 0), 0);
        // The sheet's own handle is not a page, so PSM_HWNDTOINDEX answers −1.
        EXPECT_EQ(ui::SendMessageW(sheet, ui::PSM_HWNDTOINDEX, reinterpret_cast<ui::WPARAM>(sheet), 0), -1);
        EXPECT_EQ(ui::GetParent(ui::GetParent(ui::GetParent(page0))), sheet);
        log.clear();
        EXPECT_EQ(ui::SendMessageW(sheet, ui::PSM_SETCURSEL, 1, 0), 1);
        EXPECT_EQ(log, (std::vector<std::string>{"0:killactive", "1:init 101", "1:setactive"}));
        EXPECT_EQ(Tabs(d)->currentIndex(), 1);
        // A page that refuses to be left keeps the sheet on it, also for a click on a tab.
        log.clear();
        refuseKill = true;
        // A click on a tab also asks the current page to leave. Because that page refuses, the tab
        // stays at 1 and the log shows only the killactive.
        Tabs(d)->setCurrentIndex(0);
        EXPECT_EQ(Tabs(d)->currentIndex(), 1);
        EXPECT_EQ(log, (std::vector<std::string>{"1:killactive"}));
        refuseKill = false;
        // A control's command reaches its page's procedure.
        log.clear();
        ui::testing::Click(ui::FromHandle(ui::GetDlgItem(
            reinterpret_cast<HWND>(ui::SendMessageW(sheet, ui::PSM_INDEXTOHWND, 1, 0)), 2)));
        EXPECT_EQ(log, (std::vector<std::string>{"1:command 2"}));
        log.clear();
    });
    ui::testing::Answer(ui::ModalAnswer::Ok());
    EXPECT_EQ(ui::PropertySheet(header), ui::IDOK);
    // OK: the current page leaves, every page applies, then the sheet; the pages go.
    EXPECT_EQ(log, (std::vector<std::string>{"1:killactive", "0:apply", "1:apply", "sheet:apply", "0:destroy",
                                             "1:destroy"}));
    // Once PropertySheet returns, the sheet's window no longer exists.
    EXPECT_FALSE(ui::IsWindow(sheet));
}

TEST(PropertySheet, AnInvalidApplyKeepsTheSheetAndCancelAppliesNothing) {
    std::vector<std::string> log;
    auto header = TwoPages(log);
    // The sheet opens on page 1, so page 0 is never created, gets no apply and is not destroyed.
    header.startPage = 1;
    refuseApplyOnPage1 = true;
    ui::testing::WhenModal([&](ui::Dialog& d) {
        log.clear();
        d.GetDlgItem(ui::IDOK).widget()->setEnabled(true);
        ui::testing::Click(d.GetDlgItem(ui::IDOK));
        // Page 1 refused to apply, so the sheet stays open and onApply never runs.
        EXPECT_TRUE(d.IsModalRunning());
        EXPECT_EQ(log, (std::vector<std::string>{"1:killactive", "1:apply"}));
        refuseApplyOnPage1 = false;
        log.clear();
    });
    ui::testing::Answer(ui::ModalAnswer::Cancel());
    EXPECT_EQ(ui::PropertySheet(header), ui::IDCANCEL);
    EXPECT_EQ(log, (std::vector<std::string>{"1:destroy"}));
}

TEST(PropertySheet, NoPagesOrAMissingTemplateCannotShow) {
    ui::SheetHeader header;
    // A sheet with no pages and a page whose template 999 cannot be found both make PropertySheet
    // return −1.
    EXPECT_EQ(ui::PropertySheet(header), -1);
    ui::SheetPage page;
    page.module = &qz::res::ThisModule();
    page.templateId = 999;
    header.pages.push_back(page);
    EXPECT_EQ(ui::PropertySheet(header), -1);
}

}  // namespace

// The confirmations of the adjustment pattern are checked where Next and
// Back are taken, not only where the buttons are drawn: a pre-check page
// starts its procedure only with its box ticked, and a check print page never
// goes back. The command comes here straight to the sheet, as a click would
// that reached the button before it was turned off.
#include <gtest/gtest.h>

#include "maintenance/pages/main_page_ids.h"
#include "page_probe.h"
#include "sheet_fixture.h"
#include "ui_testing/ui_testing.h"

namespace servicetool::testing {
namespace {

using ui::testing::SendClicked;

// Each procedure that begins with a pre-check page, and its second page.
struct PreCheck {
    const char* name;
    int option;
    int page;
    int second;
};
constexpr PreCheck kPreChecks[] = {
    {"firing", kOptionFiring, 103, 104},
    {"platen rolling", kOptionPlatenRolling, 131, 124},
    {"same colour", kOptionSameColor, 156, 150},
    {"colour", kOptionColor, 159, 160},
};

TEST_F(SheetTest, APreCheckPageStartsItsProcedureOnlyWithItsBoxTicked) {
    for (const PreCheck& c : kPreChecks) {
        SCOPED_TRACE(c.name);
        Run([&](SpySheet& s) {
            StartOnMainPage(s, c.option);
            ASSERT_EQ(s.ActiveId(), c.page);
            EXPECT_FALSE(s.NextEnabled()) << "Next is off as the page shows";
            SendClicked(s, ui::ID_WIZNEXT);
            EXPECT_EQ(s.ActiveId(), c.page);
            s.Settle();
            EXPECT_FALSE(s.NextEnabled());
            SendClicked(s, ui::ID_WIZNEXT);
            EXPECT_EQ(s.ActiveId(), c.page);

            // Ticked and cleared again: still nothing; ticked: the procedure.
            ui::testing::Click(s.Active().GetDlgItem(1181));
            ui::testing::Click(s.Active().GetDlgItem(1181));
            SendClicked(s, ui::ID_WIZNEXT);
            EXPECT_EQ(s.ActiveId(), c.page);
            ui::testing::Click(s.Active().GetDlgItem(1181));
            SendClicked(s, ui::ID_WIZNEXT);
            EXPECT_EQ(s.ActiveId(), c.second);
        });
        EXPECT_TRUE(NewJobs().empty());
        EXPECT_TRUE(sim().PrintJobs().empty());
    }
}

// The check print pages: Next only, the new value written already.
TEST_F(SheetTest, ACheckPrintPageNeverGoesBack) {
    for (const int page : {108, 163, 116, 154, 127}) {
        SCOPED_TRACE(page);
        Run([&](SpySheet& s) {
            s.GotoPage(page);
            ASSERT_EQ(s.ActiveId(), page);
            EXPECT_FALSE(s.BackEnabled());
            SendClicked(s, ui::ID_WIZBACK);
            EXPECT_EQ(s.ActiveId(), page);
            s.Settle();
            EXPECT_FALSE(s.BackEnabled());
            EXPECT_TRUE(s.NextEnabled());
            SendClicked(s, ui::ID_WIZBACK);
            EXPECT_EQ(s.ActiveId(), page);
        });
    }
    EXPECT_TRUE(NewJobs().empty());
}

}  // namespace
}  // namespace servicetool::testing

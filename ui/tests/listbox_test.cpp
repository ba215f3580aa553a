// The list box's notification: LBN_SELCHANGE for every selection the user
// makes, also of the row that keyboard focus made current, and never for
// the program's own changes.
#include <QListWidget>
#include <QTest>

#include "test_dialogs.h"
#include "ui_testing/ui_testing.h"

namespace uitest {
namespace {

using ui::testing::WhenModal;

TEST(ListBox, FocusMakesNoChoiceAndTheFocusedRowCanBeChosen) {
    ControlsDialog dlg;
    WhenModal([&](ui::Dialog& d) {
        ui::ListBox list(d.GetDlgItem(70).widget());
        for (const char16_t* text : {u"b", u"a"}) list.AddString(text);
        auto* l = qobject_cast<QListWidget*>(list.widget());
        l->setFocus(Qt::TabFocusReason);
        ui::testing::ProcessEvents();
        EXPECT_EQ(list.GetCurSel(), -1) << "focus selects nothing";
        EXPECT_TRUE(dlg.seen.empty()) << "nor does it notify";

        QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::NoModifier, l->visualItemRect(l->item(0)).center());
        EXPECT_EQ(list.GetCurSel(), 0);
        ASSERT_EQ(dlg.seen.size(), 1u);
        EXPECT_EQ(dlg.seen[0], (Notification{ui::WM_COMMAND, 70, ui::LBN_SELCHANGE, 0}));

        list.SetCurSel(1);
        list.ResetContent();
        EXPECT_EQ(dlg.seen.size(), 1u) << "the program's changes are silent";
        d.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
}

}  // namespace
}  // namespace uitest

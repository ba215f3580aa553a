// Language texts into controls and the error boxes, on the viewer dialog.
#include "envhelpers/envhelpers.h"
#include "envhelpers/envhelpers_ui.h"
#include "viewer_gui.h"

namespace viewertest {
namespace {

using envhelpers::kLangControlMissing;
using envhelpers::kLangStringMissing;
using envhelpers::SetErrorBoxOwner;
using envhelpers::SetLangText;
using envhelpers::ShowError;
using envhelpers::ShowErrorDetail;
using ui::testing::Answer;
using ui::testing::Modals;
using ui::testing::WhenModal;

TEST_F(ViewerTest, SetLangTextResults) {
    StartWith(Job("a.ymk8f", MakeJob({})));
    jobview::CHEPLumoDlg dlg;
    WhenModal([&](ui::Dialog& d) {
        ui::Wnd label = d.GetDlgItem(4003);
        label.SetWindowText(u"before");
        // Success returns 0 and replaces whatever text the control had.
        EXPECT_EQ(SetLangText(label, 519), 0);
        EXPECT_EQ(label.GetWindowText(), u"Job Name :");
        // A missing string returns kLangStringMissing and leaves the previous text in place.
        EXPECT_EQ(SetLangText(label, 552), kLangStringMissing);
        EXPECT_EQ(label.GetWindowText(), u"Job Name :");
        // A null control with a known string reports the control. With an unknown string the
        // missing string is reported instead.
        EXPECT_EQ(SetLangText(ui::Wnd(), 519), kLangControlMissing);
        EXPECT_EQ(SetLangText(ui::Wnd(), 552), kLangStringMissing);
        d.EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();
}

TEST_F(ViewerTest, ErrorBoxesOwnedByTheViewer) {
    StartWith(Job("a.ymk8f", MakeJob({})));
    jobview::CHEPLumoDlg dlg;
    // While this is set, the error boxes get the viewer as their owner. It is cleared after
    // DoModal, so the setting does not outlive dlg.
    SetErrorBoxOwner(&dlg);
    QWidget* owner = nullptr;
    WhenModal([&](ui::Dialog& d) {
        owner = d.widget();
        Answer(ui::ModalAnswer::Ok());
        // Each box shown needs an Ok answer queued. The two calls whose string is missing raise no
        // box, which is why three records remain: the viewer and two boxes.
        EXPECT_EQ(ShowErrorDetail(576, -21, u"illegal command 41"), 0);
        Answer(ui::ModalAnswer::Ok());
        EXPECT_EQ(ShowErrorDetail(576, 0, u""), 0);
        EXPECT_EQ(ShowErrorDetail(552, -21, u"x"), kLangStringMissing);
        EXPECT_EQ(ShowError(552, 0), kLangStringMissing);
        d.EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();
    SetErrorBoxOwner(nullptr);
    ASSERT_EQ(Modals().Records().size(), 3u);
    const ui::ModalRequest& box = Modals().Records()[1];
    EXPECT_EQ(box.caption, u"QZK-8n File Viewer");
    EXPECT_EQ(box.icon, ui::MB_ICONERROR);
    EXPECT_EQ(box.owner.widget(), owner);
    EXPECT_NE(owner, nullptr);
    // A nonzero code goes in parentheses after the message, and the detail follows on its own line
    // in parentheses. Code 0 with an empty detail leaves the bare message.
    EXPECT_EQ(box.text, u"Ymk8 Data Error (-21)\n(illegal command 41)");
    EXPECT_EQ(Modals().Records()[2].text, u"Ymk8 Data Error");
}

}  // namespace
}  // namespace viewertest

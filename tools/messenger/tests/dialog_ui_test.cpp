// The messenger's windows, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "dialog_ui.h"
#include "ui/app.h"
#include "ui/dialog.h"
#include "ui/dialogbox.h"
#include "ui_testing/ui_testing.h"

namespace {

using namespace qz::messenger;
using ui::ModalAnswer;
using ui::ModalKind;
using ui::testing::Modals;

// The queued OK answers the box. The single record shows the caption, the text passed through
// unchanged, and a type that combines the system-modal and error-icon flags. It also shows that
// the box has no owner.
TEST(MessengerWindows, ErrorBoxIsSystemModalWithoutOwner) {
    ui::testing::Answer(ModalAnswer::Ok());
    DialogUi().ShowErrorBox(u"Datei \u00f6ffnen fehlgeschlagen.(-4)");
    ASSERT_EQ(Modals().Records().size(), 1u);
    const ui::ModalRequest& box = Modals().Records()[0];
    EXPECT_EQ(box.kind, ModalKind::MessageBox);
    EXPECT_EQ(box.caption, u"QZ Printer Driver");
    EXPECT_EQ(box.text, u"Datei \u00f6ffnen fehlgeschlagen.(-4)");
    EXPECT_EQ(box.type, 0x1010u);
    EXPECT_TRUE(box.owner.IsNull());
}

// WhenModal runs while the dialog is up. It reads the caption, the text of control 1000 and the
// rectangle, then clicks OK, so OK becomes the end code.
TEST(MessengerWindows, MessageDialogShowsItsTextCentredAndEndsWithTheButton) {
    ui::Rect seen;
    std::u16string caption, text;
    ui::testing::WhenModal([&](ui::Dialog& d) {
        caption = d.GetWindowText();
        text = d.GetDlgItem(1000).GetWindowText();
        seen = d.GetWindowRect();
        ui::testing::Click(d.GetDlgItem(ui::IDOK));
    });
    EXPECT_EQ(DialogUi().ShowMessageDialog(u"The print file could not be saved."), ui::IDOK);
    EXPECT_EQ(caption, u"Kestova QZ Printer");
    EXPECT_EQ(text, u"The print file could not be saved.");
    // Placed from its rectangle before it was shown; the frame added then
    // moves it by a few pixels at most.
    const ui::Rect desktop = ui::GetDesktopRect();
    // The 8-pixel tolerance covers the frame that is added when the dialog is shown.
    EXPECT_NEAR(seen.left, desktop.right / 2 - seen.Width() / 2, 8);
    EXPECT_NEAR(seen.top, desktop.bottom / 2 - seen.Height() / 2, 8);

    // Escape ends the dialog with IDCANCEL rather than with the end code of a button.
    ui::testing::WhenModal([](ui::Dialog& d) { ui::testing::KeyClick(d, ui::VK_ESCAPE); });
    EXPECT_EQ(DialogUi().ShowMessageDialog(u"x"), ui::IDCANCEL);
}

// On a 1920 x 1080 desktop, a 300 x 120 window at the origin lands at (1920 - 300) / 2 = 810 and
// (1080 - 120) / 2 = 480.
TEST(MessengerWindows, CentringUsesTheRectanglesAsTheyStand) {
    const ui::Rect placed = CentredOnDesktop({0, 0, 1920, 1080}, {0, 0, 300, 120});
    EXPECT_EQ(placed.left, 810);
    EXPECT_EQ(placed.top, 480);
    EXPECT_EQ(placed.Width(), 300);
    EXPECT_EQ(placed.Height(), 120);
    // Right and bottom edges, not sizes: a window away from the origin.
    const ui::Rect moved = CentredOnDesktop({0, 0, 1920, 1080}, {100, 50, 400, 170});
    EXPECT_EQ(moved.left, 960 - 200);
    EXPECT_EQ(moved.top, 540 - 85);
}

// The filter string joins names and patterns with '|' and ends with "||".
TEST(MessengerWindows, SaveAsCarriesNameFilterExtensionAndFlags) {
    SaveAsRequest request;
    request.fileName = u"shirt.ymk8f";
    request.filter = {{u"QZK8F Print File (*.ymk8f)", u"*.ymk8f"},
                      {u"QZK8 Print File (*.ymk8)", u"*.ymk8"},
                      {u"All Files", u"*.*"}};
    request.defaultExtension = u"ymk8";
    request.flags = 0x88002E;
    request.filterIndex = 2;
    EXPECT_EQ(FilterString(request),
              u"QZK8F Print File (*.ymk8f)|*.ymk8f|QZK8 Print File (*.ymk8)|*.ymk8|All Files|*.*||");
    // The three queued answers are used in order, one per SaveAs call. A cancel reports error 0,
    // and the failure passes its code 0x3003 through.
    ui::testing::Answer(ModalAnswer::File(u"/tmp/out/shirt.png"));
    ui::testing::Answer(ModalAnswer::Cancel());
    ui::testing::Answer(ModalAnswer::Fail(0x3003));
    const SaveAsResult chosen = DialogUi().SaveAs(request);
    EXPECT_TRUE(chosen.chosen);
    EXPECT_EQ(chosen.path, u"/tmp/out/shirt.png");
    const SaveAsResult cancelled = DialogUi().SaveAs(request);
    EXPECT_FALSE(cancelled.chosen);
    EXPECT_EQ(cancelled.extendedError, 0u);
    const SaveAsResult failed = DialogUi().SaveAs(request);
    EXPECT_FALSE(failed.chosen);
    EXPECT_EQ(failed.extendedError, 0x3003u);
    // The first record is the request the first call made, which carries the name, default
    // extension, flags, all three filters and the 1-based index.
    const ui::ModalRequest& asked = Modals().Records()[0];
    EXPECT_EQ(asked.kind, ModalKind::SaveFile);
    EXPECT_EQ(asked.text, u"shirt.ymk8f");
    EXPECT_EQ(asked.defaultExt, u"ymk8");
    EXPECT_EQ(asked.type, 0x88002Eu);
    EXPECT_EQ(asked.filters.size(), 3u);
    EXPECT_EQ(asked.filterIndex, 2);
}

// A test desktop of 1920 x 1080 for the life of the object.
struct FullHdDesktop {
    FullHdDesktop() {
        const ui::Rect desktop{0, 0, 1920, 1080};
        ui::SetDesktopRectForTesting(&desktop);
    }
    // Clearing the override restores the real desktop for later tests.
    ~FullHdDesktop() { ui::SetDesktopRectForTesting(nullptr); }
};

// Topmost is checked both as the Qt stay-on-top hint and as the WS_EX_TOPMOST extended style.
// Centring is checked against the fixed 1920 x 1080 desktop.
TEST(MessengerWindows, MessageDialogRunsTopmostThroughItsProcedure) {
    FullHdDesktop desktop;
    ui::Rect seen;
    bool onTop = false;
    ui::LONG_PTR exStyle = 0;
    bool hasIcon = false;
    ui::testing::WhenModal([&](ui::Dialog& d) {
        seen = d.GetWindowRect();
        onTop = d.widget()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        exStyle = ui::GetWindowLongPtrW(ui::HwndOf(d), ui::GWL_EXSTYLE);
        hasIcon = !d.GetIcon(true).IsNull();
        ui::testing::Click(d.GetDlgItem(ui::IDOK));
    });
    EXPECT_EQ(DialogUi().ShowMessageDialog(u"s3"), ui::IDOK);
    EXPECT_TRUE(onTop);
    EXPECT_EQ(exStyle & ui::WS_EX_TOPMOST, ui::WS_EX_TOPMOST);
    EXPECT_TRUE(hasIcon);
    EXPECT_NEAR(seen.left, 960 - seen.Width() / 2, 8);
    EXPECT_NEAR(seen.top, 540 - seen.Height() / 2, 8);
    // The run answers hook buttons as any dialog does.
    ui::testing::Answer(ModalAnswer::Button(ui::IDCANCEL));
    EXPECT_EQ(DialogUi().ShowMessageDialog(u"s4"), ui::IDCANCEL);
    EXPECT_EQ(Modals().Records().back().caption, u"Kestova QZ Printer");
}

// The hook gets the child window, but it moves the top-level frame. Only WM_INITDIALOG places it,
// at 810, 480 on this desktop, keeping its 300 x 120 size, and both calls return 0.
TEST(MessengerWindows, SaveAsHookCentresTheDialogOnTop) {
    FullHdDesktop desktop;
    QWidget dialog;
    auto* child = new QWidget(&dialog);
    ui::Wnd(&dialog).MoveWindow(0, 0, 300, 120);  // the frame's rectangle
    ASSERT_EQ(ui::Wnd(&dialog).GetWindowRect().right, 300);
    const ui::HWND hookWindow = ui::HwndOf(ui::Wnd(child));
    EXPECT_EQ(SaveAsHookProc(hookWindow, ui::WM_COMMAND, 1, 0), 0u);  // only initialisation places it
    EXPECT_EQ(ui::Wnd(&dialog).GetWindowRect().left, 0);
    EXPECT_EQ(SaveAsHookProc(hookWindow, ui::WM_INITDIALOG, 0, 0), 0u);
    const ui::Rect placed = ui::Wnd(&dialog).GetWindowRect();
    EXPECT_EQ(placed.left, 810);
    EXPECT_EQ(placed.top, 480);
    EXPECT_EQ(placed.Width(), 300);
    EXPECT_EQ(placed.Height(), 120);
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// A name outside ASCII must come back unchanged, both in the recorded request and in the chosen
// path.
TEST(MessengerWindows, SaveAsRunsTheAnsiRecordWithTheHook) {
    FullHdDesktop desktop;
    SaveAsRequest request;
    request.fileName = u"caf\u00e9.ymk8f";
    request.filter = {{u"QZK8F Print File (*.ymk8f)", u"*.ymk8f"}, {u"All Files", u"*.*"}};
    request.defaultExtension = u"ymk8";
    request.flags = 0x88002E;
    bool onTop = false;
    ui::testing::Answer(ModalAnswer::File(u"/tmp/out/caf\u00e9.ymk8f"));
    // The hook placed the (never shown) dialog the answer stands for before
    // the answer was asked for.
    struct Probe final : ui::ModalHook {
        ui::ModalHook* inner;
        bool* onTop;
        std::optional<ModalAnswer> Answer(const ui::ModalRequest& r) override {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) && w->inherits("QFileDialog")) *onTop = true;
            }
            return inner->Answer(r);
        }
    } probe;
    probe.inner = &Modals();
    probe.onTop = &onTop;
    ui::ModalHook* previous = ui::SetModalHook(&probe);
    const SaveAsResult result = DialogUi().SaveAs(request);
    ui::SetModalHook(previous);
    EXPECT_TRUE(result.chosen);
    EXPECT_EQ(result.path, u"/tmp/out/caf\u00e9.ymk8f");
    EXPECT_TRUE(onTop);
    EXPECT_EQ(Modals().Records().at(0).text, u"caf\u00e9.ymk8f");
    EXPECT_EQ(Modals().Records().at(0).filters.size(), 2u);
}

}  // namespace

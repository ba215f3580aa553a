// Controls as an options dialog uses them: trackbars over negative ranges
// with their page size, group boxes, labels moved at run time, the colour
// dialog opened on an initial colour, and the system colours of list items.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QMouseEvent>
#include <QPalette>
#include <QTest>
#include <QTimer>

#include "test_dialogs.h"
#include "ui/drawitem.h"
#include "ui_testing/ui_testing.h"

namespace {

using ui::testing::KeyClick;
using ui::testing::WhenModal;
using uitest::ControlsDialog;
using uitest::Notification;

TEST(TrackbarRange, NegativeRangeWithPageSize) {
    struct Case {
        int from;
        ui::UINT vk;
        int to;
        ui::UINT code;
    };
    // The range is −5..5 with a page size of 1. Left at −5 stays at −5 but still sends TB_LINEUP.
    // PageUp from 0 goes to −1, Home jumps to −5 and End jumps to 5.
    const Case cases[] = {
        {-5, ui::VK_RIGHT, -4, ui::TB_LINEDOWN}, {-4, ui::VK_LEFT, -5, ui::TB_LINEUP},
        {-5, ui::VK_LEFT, -5, ui::TB_LINEUP},    {0, ui::VK_PRIOR, -1, ui::TB_PAGEUP},
        {4, ui::VK_NEXT, 5, ui::TB_PAGEDOWN},    {3, ui::VK_HOME, -5, ui::TB_TOP},
        {-3, ui::VK_END, 5, ui::TB_BOTTOM},
    };
    ControlsDialog dlg;
    ui::SliderCtrl balance;
    WhenModal([&](ui::Dialog& d) {
        balance.Attach(d.GetDlgItem(50).widget());
        balance.SetRange(-5, 5);
        EXPECT_EQ(balance.GetRangeMin(), -5);
        EXPECT_EQ(balance.GetRangeMax(), 5);
        EXPECT_EQ(balance.SetPageSize(1), 2);  // a fifth of the range before
        EXPECT_EQ(balance.GetPageSize(), 1);
        // SetPos clamps to the range: −9 becomes −5 and 9 becomes 5.
        balance.SetPos(-9);
        EXPECT_EQ(balance.GetPos(), -5);
        balance.SetPos(9);
        EXPECT_EQ(balance.GetPos(), 5);
        for (const Case& c : cases) {
            balance.SetPos(c.from);
            dlg.seen.clear();
            KeyClick(balance, c.vk);
            EXPECT_EQ(balance.GetPos(), c.to) << c.from << " key " << c.vk;
            // The handler gets the negative position whole.
            ASSERT_EQ(dlg.seen.size(), 1u);
            // Each key sends one WM_HSCROLL from control 50 that carries the code and the new,
            // possibly negative, position.
            EXPECT_EQ(dlg.seen[0], (Notification{ui::WM_HSCROLL, 50, c.code, c.to}));
        }
        // A narrower range keeps the position inside it.
        balance.SetPos(-5);
        // Narrowing the range clamps the current position: −5 becomes 0 here, and 5 becomes 2
        // below.
        balance.SetRange(0, 2);
        EXPECT_EQ(balance.GetPos(), 0);
        balance.SetRange(-5, 5);
        balance.SetPos(5);
        balance.SetRange(0, 2);
        EXPECT_EQ(balance.GetPos(), 2);
        d.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
}

// Records the dialog's own mouse moves.
class MovesDialog : public ControlsDialog {
public:
    MovesDialog() {
        OnMessage(ui::WM_MOUSEMOVE, [this](ui::WPARAM, ui::LPARAM l) {
            // The position is read through GetXLParam and GetYLParam, so the values are the
            // dialog's client coordinates.
            moves.push_back({ui::GetXLParam(l), ui::GetYLParam(l)});
            return 0;
        });
    }
    std::vector<ui::Point> moves;
};

TEST(GroupBox, TextStateAndMovesThatReachTheDialog) {
    MovesDialog dlg;
    WhenModal([&](ui::Dialog& d) {
        ui::Wnd group = d.GetDlgItem(91);
        EXPECT_EQ(group.GetWindowText(), u"Group");
        group.SetWindowText(u"Color Balance");
        EXPECT_EQ(group.GetWindowText(), u"Color Balance");
        group.EnableWindow(false);
        EXPECT_FALSE(group.IsWindowEnabled());
        // Disabling the frame leaves the controls beside it alone.
        EXPECT_TRUE(d.GetDlgItem(90).IsWindowEnabled());

        // A move inside the frame, where no control lies, is the dialog's.
        QWidget* w = group.widget();
        // The point is near the bottom middle of the group frame, where no control lies. It is
        // mapped into the dialog's coordinates, which is where the recorded move is expected.
        const QPoint inside(w->width() / 2, w->height() - 4);
        const QPoint expected = w->mapTo(d.widget(), inside);
        QTest::mouseMove(d.widget(), expected);
        // The result of the wait is ignored, and the ASSERT on the next line catches a move that
        // never arrived.
        ui::testing::ProcessEventsUntil([&] { return !dlg.moves.empty(); });
        ASSERT_EQ(dlg.moves.size(), 1u);
        EXPECT_EQ(dlg.moves[0], (ui::Point{expected.x(), expected.y()}));
        d.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
}

TEST(LabelMove, WindowRectInClientCoordinatesAndMoveKeepsTheSize) {
    ControlsDialog dlg;
    WhenModal([&](ui::Dialog& d) {
        ui::Wnd label = d.GetDlgItem(20);
        ui::Rect r = label.GetWindowRect();
        d.ScreenToClient(r);
        // Label 20 sits at the dialog-unit rect {7,7,127,15}, converted to pixels. Moving it 30
        // pixels to the right keeps its width and height.
        EXPECT_EQ(r, ui::DialogUnitsToPixels(ui::Rect{7, 7, 127, 15}));
        label.MoveWindow(r.left + 30, r.top, r.Width(), r.Height());
        ui::Rect moved = label.GetWindowRect();
        d.ScreenToClient(moved);
        EXPECT_EQ(moved, (ui::Rect{r.left + 30, r.top, r.right + 30, r.bottom}));
        d.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
}

// Lets the real dialogs run.
class NoHook : public ui::ModalHook {
public:
    // Returning no answer lets ChooseColour open a real QColorDialog instead of a scripted reply.
    std::optional<ui::ModalAnswer> Answer(const ui::ModalRequest&) override { return std::nullopt; }
};

TEST(ColourDialog, OpensOnTheInitialColourAndAnswersBGR) {
    NoHook none;
    ui::SetModalHook(&none);
    QColor shown;
    // The zero-delay timer fires inside the colour dialog's own event loop. It reads the starting
    // colour, picks (12,34,56) and accepts. If no colour dialog is the active modal widget, it
    // does nothing.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        shown = dialog->currentColor();
        dialog->setCurrentColor(QColor(12, 34, 56));
        dialog->accept();
    });
    const std::optional<ui::COLORREF> chosen = ui::ChooseColour(nullptr, ui::Rgb(200, 100, 50));
    // The test hook is restored here, so the scripted answer below and later tests go through it
    // again.
    ui::SetModalHook(&ui::testing::Modals());
    EXPECT_EQ(shown, QColor(200, 100, 50));
    // A COLORREF keeps red in the low byte: 12 = 0x0C, 34 = 0x22 and 56 = 0x38 give 0x0038220C.
    EXPECT_EQ(chosen, std::optional<ui::COLORREF>(0x0038220Cu));

    // Through the hook the request carries the initial colour.
    ui::testing::Answer(ui::ModalAnswer::Colour(ui::Rgb(1, 2, 3)));
    // The scripted Rgb(1,2,3) comes back as 0x00030201, and the recorded request carries the
    // starting colour 0 that was passed in.
    EXPECT_EQ(ui::ChooseColour(nullptr, 0), std::optional<ui::COLORREF>(0x00030201u));
    EXPECT_EQ(ui::testing::Modals().Records().back().colour, 0u);
}

}  // namespace

namespace {

// The colours an owner-drawn list paints with come from the palette.
TEST(SystemColours, SelectionAndInactiveTextFollowThePalette) {
    const QPalette palette = QApplication::palette();
    const auto rgb = [](const QColor& c) {
        return ui::Rgb(static_cast<unsigned>(c.red()), static_cast<unsigned>(c.green()), static_cast<unsigned>(c.blue()));
    };
    // Each system colour is checked against its palette role. Inactive caption text takes the
    // Disabled WindowText colour, and the highlight must differ from window text.
    EXPECT_EQ(ui::GetSysColor(ui::COLOR_HIGHLIGHT), rgb(palette.color(QPalette::Highlight)));
    EXPECT_EQ(ui::GetSysColor(ui::COLOR_HIGHLIGHTTEXT), rgb(palette.color(QPalette::HighlightedText)));
    EXPECT_EQ(ui::GetSysColor(ui::COLOR_INACTIVECAPTIONTEXT),
              rgb(palette.color(QPalette::Disabled, QPalette::WindowText)));
    EXPECT_NE(ui::GetSysColor(ui::COLOR_HIGHLIGHT), ui::GetSysColor(ui::COLOR_WINDOWTEXT));
}

}  // namespace

// The hover-help hook forwards moves over a target's children to the target
// in its client coordinates, and leaves older hooks their share.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "hoverhelp/hoverhelp.h"
#include "platform/resources.h"
#include "ui/ui.h"
#include "ui_testing/ui_testing.h"

namespace {

class Target : public ui::Dialog {
public:
    Target() : Dialog(qz::res::ThisModule(), 100) {
        OnMessage(ui::WM_MOUSEMOVE, [this](ui::WPARAM w, ui::LPARAM l) {
            moves.push_back({ui::GetXLParam(l), ui::GetYLParam(l)});
            extra.push_back(w);
            return 0;
        });
    }
    std::vector<ui::Point> moves;
    std::vector<ui::WPARAM> extra;
};

int olderCalls = 0;
ui::HHOOK older = nullptr;
ui::LRESULT OlderHook(int code, ui::WPARAM w, ui::LPARAM l) {
    ++olderCalls;
    return ui::CallNextHookEx(older, code, w, l);
}

void MoveOver(QWidget* widget, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

TEST(HoverHelp, MovesOverChildrenReachTheTargetInItsCoordinates) {
    older = ui::SetWindowsHookExW(ui::WH_MOUSE, &OlderHook, nullptr, ui::GetCurrentThreadId());
    Target target;
    ASSERT_TRUE(target.Create());
    const ui::HWND h = ui::HwndOf(target);
    ASSERT_TRUE(hoverhelp::Start(h));
    EXPECT_EQ(hoverhelp::Target(), h);

    QWidget* child = target.GetDlgItem(10).widget();
    ASSERT_NE(child, nullptr);
    // A static leaves the move to its dialog as well; the hook's copy is
    // posted and arrives with the events.
    MoveOver(child, QPoint(2, 3));
    const auto direct = target.moves.size();
    ui::testing::ProcessEvents();
    ASSERT_EQ(target.moves.size(), direct + 1);
    const QPoint expected = child->mapTo(target.widget(), QPoint(2, 3));
    EXPECT_EQ(target.moves.back(), (ui::Point{expected.x(), expected.y()}));
    EXPECT_EQ(olderCalls, 1);

    // A hook for a window that is not a child: passed on, not posted.
    const auto posted = target.moves.size();
    ui::RunMouseHooks(ui::WM_MOUSEMOVE, h, ui::Point{1, 1});
    ui::testing::ProcessEvents();
    EXPECT_EQ(target.moves.size(), posted);
    EXPECT_EQ(olderCalls, 2);

    hoverhelp::Stop();
    EXPECT_EQ(hoverhelp::Target(), nullptr);
    MoveOver(child, QPoint(4, 4));
    const auto afterStop = target.moves.size();
    ui::testing::ProcessEvents();
    EXPECT_EQ(olderCalls, 3);  // the older hook stays
    EXPECT_EQ(target.moves.size(), afterStop);  // nothing posted
    ui::UnhookWindowsHookEx(older);
    target.DestroyWindow();
}

TEST(HoverHelp, AClosedTargetGetsNothing) {
    auto target = std::make_unique<Target>();
    ASSERT_TRUE(target->Create());
    ASSERT_TRUE(hoverhelp::Start(ui::HwndOf(*target)));
    QWidget* child = target->GetDlgItem(10).widget();
    MoveOver(child, QPoint(1, 1));
    target->DestroyWindow();
    target.reset();
    ui::testing::ProcessEvents();  // the posted move finds no window
    hoverhelp::Stop();
}

}  // namespace

// A dialog's own vertical scroll bar and the scrolling of its children.
#include <QScrollBar>

#include "dialog_impl.h"
#include "dialog_widget.h"
#include "ui/app.h"
#include "widgets.h"

namespace ui {

namespace {

detail::ScrollBar* OwnBar(const Dialog& dialog) {
    QWidget* w = dialog.widget();
    return w != nullptr ? w->findChild<detail::ScrollBar*>(detail::kOwnScrollBarName, Qt::FindDirectChildrenOnly)
                        : nullptr;
}

}  // namespace

namespace detail {

void PlaceOwnScrollBar(QWidget* dialog) {
    if (auto* bar = dialog->findChild<ScrollBar*>(kOwnScrollBarName, Qt::FindDirectChildrenOnly)) {
        const int width = GetSystemMetrics(SM_CXVSCROLL);
        bar->setGeometry(dialog->width() - width, 0, width, dialog->height());
        bar->raise();
    }
}

}  // namespace detail

void Dialog::SetScrollInfo(int bar, const ScrollInfo& info, bool) {
    if (bar != SB_VERT || widget() == nullptr) {
        return;
    }
    detail::ScrollBar* own = OwnBar(*this);
    if (own == nullptr) {
        own = new detail::ScrollBar(Qt::Vertical, widget());
        own->setObjectName(detail::kOwnScrollBarName);
        detail::PlaceOwnScrollBar(widget());
    }
    own->setInfo(info);
    // Shown while there is more than a page to scroll through.
    const ScrollInfo now = own->info();
    own->setVisible(now.nMax > now.nMin && static_cast<long long>(now.nPage) <= now.nMax - now.nMin);
}

bool Dialog::GetScrollInfo(int bar, ScrollInfo& info, UINT mask) const {
    const detail::ScrollBar* own = bar == SB_VERT ? OwnBar(*this) : nullptr;
    if (own == nullptr) {
        return false;
    }
    const ScrollInfo all = own->info();
    if (mask & SIF_RANGE) {
        info.nMin = all.nMin;
        info.nMax = all.nMax;
    }
    if (mask & SIF_PAGE) info.nPage = all.nPage;
    if (mask & SIF_POS) info.nPos = all.nPos;
    if (mask & SIF_TRACKPOS) info.nTrackPos = all.nTrackPos;
    info.fMask = mask;
    return true;
}

int Dialog::GetScrollPos(int bar) const {
    const detail::ScrollBar* own = bar == SB_VERT ? OwnBar(*this) : nullptr;
    return own != nullptr ? own->info().nPos : 0;
}

int Dialog::SetScrollPos(int bar, int pos, bool redraw) {
    const int previous = GetScrollPos(bar);
    ScrollInfo info;
    info.fMask = SIF_POS;
    info.nPos = pos;
    if (OwnBar(*this) != nullptr) {
        SetScrollInfo(bar, info, redraw);
    }
    return previous;
}

void Dialog::ScrollWindow(int dx, int dy) {
    QWidget* w = widget();
    if (w == nullptr || (dx == 0 && dy == 0)) {
        return;
    }
    const QWidget* own = OwnBar(*this);
    for (QObject* child : w->children()) {
        auto* c = qobject_cast<QWidget*>(child);
        if (c != nullptr && c != own && !c->isWindow()) {
            c->move(c->pos() + QPoint(dx, dy));
        }
    }
    w->update();
}

}  // namespace ui

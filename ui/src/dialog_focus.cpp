// Focus moves of a dialog's own making (NextDlgCtrl, PrevDlgCtrl,
// GotoDlgCtrl) and the checked button of a range.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QWidget>

#include "ui/controls.h"
#include "ui/dialog.h"

namespace ui {

namespace {

// Whether Tab stops at `w`, a widget somewhere below `dialog`.
bool IsTabStop(QWidget* w, QWidget* dialog) {
    if (w == dialog || !dialog->isAncestorOf(w) || !w->isEnabled() || !w->isVisibleTo(dialog)) {
        return false;
    }
    // A radio group is one stop: its checked button, else its first. (Qt
    // keeps the tab focus on one button of a group too, but does not follow
    // checks made while the group's exclusiveness is lifted.)
    if (auto* radio = qobject_cast<QRadioButton*>(w); radio != nullptr && radio->group() != nullptr) {
        const QButtonGroup* group = radio->group();
        if (QAbstractButton* checked = group->checkedButton()) {
            return checked == radio;
        }
        return group->buttons().constFirst() == radio;
    }
    return (w->focusPolicy() & Qt::TabFocus) != 0;
}

void Focus(QWidget* w, Qt::FocusReason reason) {
    w->setFocus(reason);
    // As the dialog manager does: an edit reached this way has its text selected.
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->selectAll();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        plain->selectAll();
    }
}

// The next (or previous) tab stop of `dialog` after the focused widget along
// the window's focus chain, which follows creation (template) order.
void Step(QWidget* dialog, bool forward) {
    if (dialog == nullptr) {
        return;
    }
    QWidget* focus = dialog->window()->focusWidget();
    QWidget* start = focus != nullptr && dialog->isAncestorOf(focus) ? focus : dialog;
    QWidget* w = start;
    do {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w == nullptr) {
            return;
        }
        if (IsTabStop(w, dialog)) {
            Focus(w, forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    } while (w != start);
}

}  // namespace

void Dialog::NextDlgCtrl() const { Step(widget(), true); }

void Dialog::PrevDlgCtrl() const { Step(widget(), false); }

void Dialog::GotoDlgCtrl(const Wnd& control) const {
    if (QWidget* w = control.widget()) {
        Focus(w, Qt::OtherFocusReason);
    }
}

int Dialog::GetCheckedRadioButton(int first, int last) const {
    for (int id = first; id <= last; ++id) {
        if (Button(GetDlgItem(id).widget()).GetCheck() == BST_CHECKED) {
            return id;
        }
    }
    return 0;
}

}  // namespace ui

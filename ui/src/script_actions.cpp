/*
 * Carries out script actions on a running dialog by giving Qt the events a user's mouse and keys
 * would make. FindControl and DescribeWhere look at a wizard sheet's active page before the dialog
 * itself. ClickControl presses a button, focuses a control that takes clicks, or sends a left
 * press and release. TypeIntoFocus finds the dialog's focused control again before each character
 * or run, since a key such as Tab may move the focus mid-text.
 */
#include "script_actions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "keystate.h"
#include "platform/text.h"
#include "ui/dialog.h"
#include "ui/wizard.h"

namespace ui::detail {

namespace {

// Converts the text to UTF-8 and wraps it in single quotes for the descriptions of where the user
// is.
std::string Quoted(const std::u16string& text) { return "'" + qz::Utf16ToUtf8(text) + "'"; }

// The control of `dialog` that has the focus, if any.
QWidget* FocusIn(Dialog& dialog) {
    QWidget* root = dialog.widget();
    QWidget* focus = QApplication::focusWidget();
    // The focus counts only when it is the dialog's own widget or lies inside it; focus in any
    // other window gives null.
    return root != nullptr && focus != nullptr && (focus == root || root->isAncestorOf(focus)) ? focus : nullptr;
}

// The key a Latin-1 character is typed with: letters by their capital.
int KeyOf(char16_t c) {
    if (c == u'\t') {
        return Qt::Key_Tab;
    }
    // Example: 'a' becomes 'A' (0x41), the code of Qt::Key_A; a character whose capital lies
    // beyond 0xFF keeps its own code.
    const char16_t upper = QChar(c).toUpper().unicode();
    return upper <= 0xFF ? upper : c;
}

void SendKey(Dialog& dialog, QWidget& target, char16_t c) {
    const QString text(QChar{c});
    QKeyEvent press(QEvent::KeyPress, KeyOf(c), Qt::NoModifier, text);
    QCoreApplication::sendEvent(&target, &press);
    // The release goes where the focus is now.
    QWidget* now = FocusIn(dialog);
    QKeyEvent release(QEvent::KeyRelease, KeyOf(c), Qt::NoModifier, text);
    // Falls back to the first target when the focus has left the dialog, so that every press still
    // gets its release.
    QCoreApplication::sendEvent(now != nullptr ? now : &target, &release);
}

}  // namespace

QWidget* FindControl(Dialog& dialog, int id) {
    // A page control hides a sheet control with the same id; an id the page lacks falls through to
    // the sheet's own controls.
    if (auto* sheet = dynamic_cast<WizardSheet*>(&dialog)) {
        if (PropertyPage* page = sheet->GetActivePage()) {
            if (QWidget* control = page->GetDlgItem(id).widget()) {
                return control;
            }
        }
    }
    return dialog.GetDlgItem(id).widget();
}

std::string DescribeWhere(Dialog& dialog) {
    if (auto* sheet = dynamic_cast<WizardSheet*>(&dialog)) {
        if (PropertyPage* page = sheet->GetActivePage()) {
            return "page " + std::to_string(page->templateId()) + " " + Quoted(sheet->GetWindowText());
        }
    }
    return "dialog " + std::to_string(dialog.templateId()) + " " + Quoted(dialog.GetWindowText());
}

void ClickControl(QWidget& control, Qt::KeyboardModifiers held) {
    const InputModifiers keys(held);
    if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
        button->click();
        return;
    }
    if ((control.focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
        // As by Tab: an edit's text selected, so typing replaces it.
        control.setFocus(Qt::TabFocusReason);
        return;
    }
    // The centre is in the control's own coordinates; the screen position of the same point fills
    // the event's global position.
    const QPointF centre = QRectF(control.rect()).center();
    const QPointF global = control.mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, held);
    QCoreApplication::sendEvent(&control, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, held);
    QCoreApplication::sendEvent(&control, &release);
}

bool TypeIntoFocus(Dialog& dialog, std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Looked up afresh for every character or run, since the key before may have moved the
        // focus to another control.
        QWidget* target = FocusIn(dialog);
        if (target == nullptr) {
            return false;
        }
        // Latin-1 characters go as key press and release pairs, one character at a time.
        if (text[i] <= 0xFF) {
            SendKey(dialog, *target, text[i]);
            ++i;
            continue;
        }
        // A run of characters beyond Latin-1 is gathered whole, e.g. three CJK characters in a
        // row, and sent as one input-method commit.
        std::size_t j = i;
        while (j < text.size() && text[j] > 0xFF) {
            ++j;
        }
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromStdU16String(std::u16string(text.substr(i, j - i))));
        QCoreApplication::sendEvent(target, &commit);
        i = j;
    }
    return true;
}

}  // namespace ui::detail

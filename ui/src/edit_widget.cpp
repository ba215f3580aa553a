#include "edit_widget.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <memory>

#include "widgets.h"

namespace ui::detail {

namespace {

// Tells the dialog when the focus leaves the edit. A context menu opening
// over the edit is not a departure: the menu never takes the focus from the
// edit on Windows.
class FocusLossNotifier final : public QObject {
public:
    explicit FocusLossNotifier(QWidget* edit) : QObject(edit) { edit->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut && watched == parent() &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            NotifyCommand(static_cast<QWidget*>(watched), EN_KILLFOCUS);
        }
        return false;
    }
};

}  // namespace

void WireEditNotifications(QLineEdit* edit) {
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { NotifyCommand(edit, EN_CHANGE); });
    new FocusLossNotifier(edit);
}

void WireEditNotifications(QPlainTextEdit* edit) {
    // textChanged also fires for changes of format only: the text is compared.
    auto last = std::make_shared<QString>(edit->toPlainText());
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, last] {
        QString now = edit->toPlainText();
        if (now != *last) {
            *last = std::move(now);
            NotifyCommand(edit, EN_CHANGE);
        }
    });
    new FocusLossNotifier(edit);
}

}  // namespace ui::detail

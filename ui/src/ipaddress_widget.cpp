#include "ipaddress_widget.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "widgets.h"

namespace ui::detail {

IPAddressWidget::IPAddressWidget(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        auto* field = new QLineEdit(this);
        field->setFrame(false);
        field->setMaxLength(3);
        field->setAlignment(Qt::AlignCenter);
        field->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), field));
        // The control holds the focus; a click only chooses the field.
        field->setFocusPolicy(Qt::NoFocus);
        field->installEventFilter(this);
        connect(field, &QLineEdit::textChanged, this, [this] { changed(); });
        fields_[i] = field;
        layout->addWidget(field, 1);
        if (i + 1 < fields_.size()) {
            auto* dot = new QLabel(QStringLiteral("."), this);
            dot->setAlignment(Qt::AlignCenter);
            layout->addWidget(dot);
        }
    }
}

std::uint32_t IPAddressWidget::address() const {
    std::uint32_t value = 0;
    for (const QLineEdit* field : fields_) {
        value = value << 8 | static_cast<std::uint32_t>(std::min(255, field->text().toInt()));
    }
    return value;
}

int IPAddressWidget::filledFields() const {
    int count = 0;
    for (const QLineEdit* field : fields_) {
        count += field->text().isEmpty() ? 0 : 1;
    }
    return count;
}

void IPAddressWidget::setAddress(std::uint32_t address) {
    ++batch_;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        fields_[i]->setText(QString::number((address >> (8 * (3 - i))) & 0xFFu));
    }
    typed_.fill(false);
    --batch_;
    changed();
}

void IPAddressWidget::clear() {
    ++batch_;
    for (QLineEdit* field : fields_) {
        field->clear();
    }
    typed_.fill(false);
    --batch_;
    changed();
}

void IPAddressWidget::setCurrentField(int field) {
    moveTo(std::clamp(field, 0, 3));
    setFocus();
}

void IPAddressWidget::changed() {
    dirty_ = true;
    if (batch_ == 0 && dirty_) {
        dirty_ = false;
        NotifyCommand(this, EN_CHANGE);
    }
}

void IPAddressWidget::clampField(int field) {
    QLineEdit* f = fields_[static_cast<std::size_t>(field)];
    if (!f->text().isEmpty() && f->text().toInt() > 255) {
        f->setText(QStringLiteral("255"));
    }
}

void IPAddressWidget::enter(int field) {
    if (field != current_) {
        clampField(current_);
        current_ = field;
    }
    typed_[static_cast<std::size_t>(current_)] = false;
}

void IPAddressWidget::moveTo(int field) {
    enter(field);
    fields_[static_cast<std::size_t>(current_)]->selectAll();
}

void IPAddressWidget::keyPressEvent(QKeyEvent* event) {
    QLineEdit* field = fields_[static_cast<std::size_t>(current_)];
    const QString text = event->text();
    if (text == QStringLiteral(".")) {
        // A dot ends a field the user typed into or put the caret in. A field
        // entered by moving (its text selected, as after three digits) is not
        // yet typed into, so "192.168.0.10" fills four fields whether or not
        // they held text; a focus-in selects the field again but leaves what
        // was typed, so "10", away and back, ".1.2.3" goes on from field 0.
        const bool ended = typed_[static_cast<std::size_t>(current_)] || !field->hasSelectedText();
        if (!field->text().isEmpty() && ended && current_ < 3) {
            moveTo(current_ + 1);
        }
        return;
    }
    if (event->key() == Qt::Key_Backspace && field->text().isEmpty() && current_ > 0) {
        moveTo(current_ - 1);
        fields_[static_cast<std::size_t>(current_)]->end(false);
        return;
    }
    if (event->key() == Qt::Key_Left && field->cursorPosition() == 0 && current_ > 0) {
        moveTo(current_ - 1);
        fields_[static_cast<std::size_t>(current_)]->end(false);
        return;
    }
    if (event->key() == Qt::Key_Right && field->cursorPosition() == field->text().size() && current_ < 3) {
        moveTo(current_ + 1);
        fields_[static_cast<std::size_t>(current_)]->home(false);
        return;
    }
    const bool digit = text.size() == 1 && text[0].isDigit();
    if (!digit && !text.isEmpty() && text[0].isPrint()) {
        return;  // only digits and '.' are typed
    }
    const QString before = field->text();
    QCoreApplication::sendEvent(field, event);
    if (field->text() != before) {
        typed_[static_cast<std::size_t>(current_)] = true;
    }
    if (digit && field->text().size() == 3 && current_ < 3) {
        moveTo(current_ + 1);
    }
}

void IPAddressWidget::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    fields_[static_cast<std::size_t>(current_)]->selectAll();
}

void IPAddressWidget::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    clampField(current_);
}

bool IPAddressWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i] == watched) {
                if (static_cast<int>(i) != current_) {
                    enter(static_cast<int>(i));
                }
                setFocus(Qt::MouseFocusReason);
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace ui::detail

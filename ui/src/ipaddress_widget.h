// The four-field IP-address control: fields 0-255, '.' or a third digit
// moves on, a value above 255 becomes 255 when its field is left. The
// control keeps the focus itself and hands keys to its current field.
#pragma once

#include <QFrame>
#include <array>
#include <cstdint>

class QLineEdit;

namespace ui::detail {

class IPAddressWidget final : public QFrame {
public:
    explicit IPAddressWidget(QWidget* parent);

    // Blank fields read as 0; the count is that of the non-blank fields.
    std::uint32_t address() const;
    int filledFields() const;
    void setAddress(std::uint32_t address);
    void clear();
    void setCurrentField(int field);
    int currentField() const noexcept { return current_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes `field` the current one, not yet typed into; the field left is
    // clamped. moveTo also selects its text, as a move by key does.
    void enter(int field);
    void moveTo(int field);
    void clampField(int field);
    void changed();

    std::array<QLineEdit*, 4> fields_{};
    // Which fields were typed into since the control last moved into them:
    // a dot ends such a field even while its text is selected, as every
    // focus-in leaves it.
    std::array<bool, 4> typed_{};
    int current_ = 0;
    int batch_ = 0;      // > 0: several fields change as one (EN_CHANGE once)
    bool dirty_ = false;
};

}  // namespace ui::detail

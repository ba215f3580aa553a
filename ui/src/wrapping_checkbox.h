// A check box whose text wraps at the control's width (a template's
// "multiline" check box), its box and text block centred vertically.
#pragma once

#include <QCheckBox>

namespace ui::detail {

class WrappingCheckBox final : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

    // As wide as the control while the wrapped text fits its height, else the
    // width the text needs on one line: a text that does not fit shows as
    // one that needs more room.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QRect TextRect() const;
};

}  // namespace ui::detail

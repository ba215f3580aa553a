// The label behind text statics: before every paint it asks its dialog for
// its colours (WM_CTLCOLORSTATIC with its control id), fills its background
// with the dialog's colour unless told to stay transparent, and draws its
// text in the colour it was given. Pictures, frames and swatches paint as
// plain labels.
#pragma once

#include <QLabel>

namespace ui::detail {

class StaticLabel final : public QLabel {
public:
    explicit StaticLabel(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui::detail

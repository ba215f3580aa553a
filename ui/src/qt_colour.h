// COLORREF (0x00BBGGRR) to and from QColor.
#pragma once

#include <QColor>

#include "ui/types.h"

namespace ui::detail {

// Takes only the red, green and blue bytes of the COLORREF; the QColor made from them is fully
// opaque.
inline QColor ToQColor(COLORREF c) {
    return QColor(static_cast<int>(GetRValue(c)), static_cast<int>(GetGValue(c)), static_cast<int>(GetBValue(c)));
}

// The alpha of `c` is dropped, since COLORREF keeps only the three channels, each 0 to 255.
inline COLORREF FromQColor(const QColor& c) {
    return Rgb(static_cast<unsigned>(c.red()), static_cast<unsigned>(c.green()), static_cast<unsigned>(c.blue()));
}

}  // namespace ui::detail

// The family a dialog's language needs for bold text.
//
// The system's fallback for Japanese, Chinese and Korean characters may have
// no bold face, and below FW_BOLD nothing is emboldened either: bold titles
// would show regular. Bold fonts (semibold and up) of dialogs in those
// languages take a family of the language that has a bold face, as the first
// fallback after the dialog's own family: Latin text keeps its font. Regular
// text keeps the system's fallback, and with it the height of its lines.
#pragma once

#include <QFont>
#include <cstdint>

class QWidget;

namespace ui::detail {

// Marks `dialog` as showing texts in `language`.
void SetTextLanguage(QWidget& dialog, std::uint16_t language);

// `font` for `w`: when it is bold, with the family of the language of `w`'s
// dialog (the nearest marked widget of its ancestry, `w` included) as its
// first fallback; otherwise, or when that language needs none, unchanged.
QFont WithLanguageFamily(QFont font, const QWidget& w);

}  // namespace ui::detail

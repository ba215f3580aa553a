// Edit controls' notifications: EN_CHANGE after every change of the text,
// typed or set (none when a text is set to what it already was), and
// EN_KILLFOCUS whenever the focus leaves the edit.
#pragma once

class QLineEdit;
class QPlainTextEdit;

namespace ui::detail {

void WireEditNotifications(QLineEdit* edit);
void WireEditNotifications(QPlainTextEdit* edit);

}  // namespace ui::detail

// What the verbs of QZ_UI_SCRIPT do to a running dialog, as its user's mouse
// and keys would.
#pragma once

#include <Qt>
#include <string>
#include <string_view>

class QWidget;

namespace ui {
class Dialog;
}

namespace ui::detail {

// Control `id` of the dialog; on a wizard sheet the active page (with its
// child dialogs) first, then the sheet's own controls. Null when missing.
QWidget* FindControl(Dialog& dialog, int id);

// Where the user is: "page 146 'caption'" on a wizard sheet (its active
// page's template id and the sheet's title), else "dialog 201 'caption'".
std::string DescribeWhere(Dialog& dialog);

// A click: a button is pressed; a control that takes the focus (an edit, an
// IP address) takes it as by Tab, its text selected so that typing replaces
// it; any other control gets a left press and release at its centre. `held`
// are the modifier keys held (GetKeyState) for this click only.
void ClickControl(QWidget& control, Qt::KeyboardModifiers held);

// Types `text` into the focused control of the dialog, one key press and
// release per character, each to the control that has the focus when its
// key comes (a key may move it); characters beyond Latin-1 come as
// input-method commits. False when no control of the dialog has the focus
// (the characters typed until then stay typed).
bool TypeIntoFocus(Dialog& dialog, std::u16string_view text);

}  // namespace ui::detail

// What modeless dialogs add to the dialog: the hook after their window is
// destroyed.
#include "ui/dialog.h"

namespace ui {

void Dialog::PostNcDestroy() {}

}  // namespace ui

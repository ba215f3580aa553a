// Creates a dialog's controls from its template.
#pragma once

#include "platform/resources.h"

class QWidget;

namespace ui::detail {

class DialogWidget;

// Sizes the dialog, sets caption, font and window flags, and creates every
// control at its place (dialog units mapped with the current screen scale).
void BuildFromTemplate(DialogWidget& dialog, const qz::res::Module& module,
                       const qz::res::DialogTemplate& dialogTemplate);

}  // namespace ui::detail

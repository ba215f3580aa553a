// Qt keys to Windows virtual-key codes and back.
#pragma once

#include "ui/types.h"

namespace ui::detail {

// 0 for a key without a virtual-key code here.
UINT VirtualKey(int qtKey);
// Qt::Key_unknown (0x01ffffff) for a code without a Qt key here.
int QtKey(UINT vk);

}  // namespace ui::detail

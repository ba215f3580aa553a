// Layer-internal: sets the thread's common-dialog extended error.
#pragma once

#include <cstdint>

namespace ui::detail {

void SetCommDlgExtendedError(std::uint32_t code);

}  // namespace ui::detail

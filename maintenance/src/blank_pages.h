// Built-in blank templates for the pages that have none of their own yet:
// one per page id of the page table, the size of a wizard page, no caption,
// no controls.
#pragma once

#include "platform/resources.h"

namespace servicetool {

// Dialog units of a blank page.
inline constexpr std::int16_t kBlankPageWidth = 276;
inline constexpr std::int16_t kBlankPageHeight = 160;

const qz::res::Module& BlankPageTemplates();

}  // namespace servicetool

// What the procedure pages share: demo mode, texts by string id, the wizard
// button flags and the page ids.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "maintenance/context/page_ids.h"
#include "platform/resources.h"
#include "ui/dialog.h"
#include "wizardkit/wizardkit.h"

namespace servicetool {

using wizardkit::kBack;
using wizardkit::kNext;

// Whether the program runs in demo mode (no request reaches a printer).
bool IsDemoMode();

// Each control `id` of `page` gets string `stringId`.
void SetPageTexts(const ui::Dialog& page, std::initializer_list<std::pair<int, std::uint32_t>> texts);

}  // namespace servicetool

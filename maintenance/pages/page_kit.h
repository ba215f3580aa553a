// What the procedure pages share: demo mode, texts by string id, the wizard
// button flags and the main page's id.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "platform/resources.h"
#include "ui/dialog.h"

namespace servicetool {

// The page every procedure returns to.
inline constexpr int kMainPageId = 101;
// Wizard button flags.
inline constexpr unsigned kBack = 1;
inline constexpr unsigned kNext = 2;

// Whether the program runs in demo mode (no request reaches a printer).
bool IsDemoMode();

// Each control `id` of `page` gets string `stringId`.
void SetPageTexts(const ui::Dialog& page, std::initializer_list<std::pair<int, std::uint32_t>> texts);

}  // namespace servicetool

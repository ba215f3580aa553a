// The plug-in's texts: its own string tables in the eleven languages, the
// language of the tools' setup, and texts into controls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/hwnd.h"

namespace drvui {

inline constexpr std::int32_t kStringMissing = -100;
inline constexpr std::int32_t kControlMissing = -101;
inline constexpr std::size_t kPluginTextBuffer = 600;

// String `id` of the plug-in's table in `language` into `buffer` (cleared
// first; at most length - 1 units and a terminator). 0, or kStringMissing
// when the block or the entry is missing or empty.
std::int32_t FindPluginString(std::uint32_t id, char16_t* buffer, std::size_t length, std::uint16_t language);
// The string as the control's text (through a 600-unit buffer). The lookup's
// negative result unchanged, kControlMissing for a missing control, else 0.
std::int32_t SetPluginText(ui::HWND control, std::uint32_t id, std::uint16_t language);
// The language of the tools' setup ("SetupLangID"), 1033 by default.
std::uint16_t ReadSetupLangID();

}  // namespace drvui

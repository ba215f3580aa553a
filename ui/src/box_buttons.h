// The buttons of a message box by its MB_* type, and which of them a modal
// hook's answer presses.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "ui/types.h"

namespace ui::detail {

struct BoxButton {
    int id;            // IDOK ...
    const char* name;  // as its user reads it
};

// The buttons a message box of `type` shows, in order.
std::span<const BoxButton> BoxButtons(UINT type);

// "OK, Cancel": the names of the buttons of a box of `type`.
std::string BoxButtonNames(UINT type);

// The button of a box of `type` that an answer of `button` presses, in the
// box's own terms: a button the box shows presses itself; IDOK stands for
// its affirmative (Yes, Retry) where it has no OK, and IDCANCEL for its
// close where it has no Cancel (OK on an OK-only box, No on a Yes/No box).
// Nothing when the box offers no such answer.
std::optional<int> BoxButtonFor(UINT type, int button);

}  // namespace ui::detail

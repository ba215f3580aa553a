// Drawing one item of the owner-drawn transparent-colour list.
#pragma once

#include <span>

#include "advanced_state.h"
#include "colour_list.h"
#include "ui/drawitem.h"

namespace advdlg {

// The frame around each swatch.
inline constexpr ui::COLORREF kSwatchFrame = ui::Rgb(90, 90, 90);

// Draws item di.itemID of list 1003 on di.hDC in di.rcItem: the background
// (and the focus frame), then for a real item its text one seventh of the
// width in and its colour swatch in that first seventh. With a custom colour
// item 0 is "Custom (r,g,b)" in that colour and item k is entry k - 1.
void DrawColourItem(const ui::DRAWITEMSTRUCT& di, const AdvancedState& state,
                    std::span<const ColourEntry> entries);

}  // namespace advdlg

/*
 * Paints one item of the owner-drawn colour list from the draw structure. The background and text
 * colours follow the selection state, and the focus frame is drawn before the item is resolved
 * through ItemColour, so an item without a colour shows only its background. A real item gets its
 * label and a framed swatch, both in a grey system colour when the item is disabled.
 */
#include "colour_item_draw.h"

#include <string>

#include "ui/app.h"

namespace advdlg {

namespace {

std::u16string CustomText(ui::COLORREF c) {
    const std::string text = "Custom (" + std::to_string(ui::GetRValue(c)) + "," + std::to_string(ui::GetGValue(c)) +
                             "," + std::to_string(ui::GetBValue(c)) + ")";
    return std::u16string(text.begin(), text.end());
}

}  // namespace

void DrawColourItem(const ui::DRAWITEMSTRUCT& di, const AdvancedState& state,
                    std::span<const ColourEntry> entries) {
    if (di.hDC == nullptr) {
        return;
    }
    ui::ItemDC& dc = *di.hDC;
    const ui::Rect& r = di.rcItem;
    const bool selected = (di.itemState & ui::ODS_SELECTED) != 0;
    ui::COLORREF text = 0;
    ui::COLORREF back = 0;
    if (selected) {
        back = ui::GetSysColor(ui::COLOR_HIGHLIGHT);
        // The complement of the window text colour, masked to 24 bits; black 0x000000 gives white
        // 0x00FFFFFF.
        text = ~ui::GetSysColor(ui::COLOR_WINDOWTEXT) & 0x00FFFFFFu;
    } else {
        back = ui::GetSysColor(ui::COLOR_WINDOW);
        text = ui::GetSysColor(ui::COLOR_WINDOWTEXT);
    }
    dc.FillSolidRect(r, back);
    if (di.itemState & ui::ODS_FOCUS) {
        dc.DrawFocusRect(r);
    }
    const int item = static_cast<int>(di.itemID);
    const std::optional<std::uint32_t> itemColour = ItemColour(state, entries, item);
    if (!itemColour) {
        return;  // the empty field (-1), or no such item
    }
    ui::COLORREF colour = *itemColour;
    if (di.itemState & ui::ODS_DISABLED) {
        text = colour = ui::GetSysColor(ui::COLOR_INACTIVECAPTIONTEXT);
    }

    // One seventh of the width, in whole pixels.
    const int seventh = r.Width() / 7;
    dc.SetBkMode(ui::TRANSPARENT);
    dc.SetTextColor(text);
    const bool custom = state.customExists && item == 0;
    const std::u16string label =
        custom ? CustomText(state.customColour) : EntryText(entries[static_cast<std::size_t>(state.customExists ? item - 1 : item)]);
    // With a width of 140, seventh is 20 and the label starts at left plus 24.
    dc.TextOut(r.left + seventh + 4, r.top + 3, label);

    // The swatch ends at one seventh of the width itself, not offset by left.
    const ui::Rect swatch{r.left + 2, r.top + 3, seventh, r.bottom - 3};
    dc.FillSolidRect(swatch, colour);
    dc.FrameRect(swatch, kSwatchFrame);
}

}  // namespace advdlg

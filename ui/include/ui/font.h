// Fonts as descriptions, and the colours a dialog gives its statics.
//
// A window's font is a plain value: Wnd::SetFont copies the description into
// the control, so the Font a caller keeps may change or go away afterwards.
// Heights follow the font-description convention of the platform:
//   negative  the character (em) height in pixels: -12 is a 12 px font;
//   positive  the cell height in pixels (ascent + descent, internal leading
//             included): the largest size whose cell fits;
//   0         the size of the font the control would have by default.
// A template's font of p points has the height -MulDiv(p, LOGPIXELSX, 72)
// and weight 400; its controls report that description until given another.
//
// Statics ask their dialog for their colours before every paint:
//
//   OnMessage(ui::WM_CTLCOLORSTATIC, [](ui::WPARAM colours, ui::LPARAM id) {
//       if (id == 1320) {
//           ui::CtlColorOf(colours).SetTextColor(ui::Rgb(255, 0, 0));
//           ui::CtlColorOf(colours).SetBkMode(ui::TRANSPARENT);
//       }
//       return 0;
//   });
//
// The record comes preset with the defaults (the system's window-text colour,
// an opaque background in the dialog's colour), so a dialog without an entry,
// or one that leaves a control alone, draws it as before.
#pragma once

#include <string>
#include <utility>

#include "ui/types.h"

namespace ui {

inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_SEMIBOLD = 600;
inline constexpr int FW_BOLD = 700;

struct Font {
    Font() = default;
    explicit Font(int h, int w = FW_NORMAL, bool i = false, std::u16string f = {})
        : height(h), weight(w), italic(i), face(std::move(f)) {}

    int height = 0;
    int weight = FW_NORMAL;  // 100 (thin) to 900 (black)
    bool italic = false;
    std::u16string face;     // empty: the family the control has by default
    friend bool operator==(const Font&, const Font&) = default;
};

// The height of a font of `points` points on this screen:
// -MulDiv(points, LOGPIXELSX, 72), rounded half away from zero.
int FontHeightFromPoints(int points);

// ---- Control colours ---------------------------------------------------------
// Sent to a static's dialog before the static paints: wParam points to a
// CtlColor, lParam is the static's control id. Text statics (not pictures,
// lines or swatches) ask.
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;

struct CtlColor {
    COLORREF textColour = 0;
    bool transparent = false;

    void SetTextColor(COLORREF colour) noexcept { textColour = colour; }
    void SetBkMode(int mode) noexcept { transparent = mode == TRANSPARENT; }
};

// The record a WM_CTLCOLORSTATIC's wParam points to.
inline CtlColor& CtlColorOf(WPARAM wParam) noexcept { return *reinterpret_cast<CtlColor*>(wParam); }

}  // namespace ui

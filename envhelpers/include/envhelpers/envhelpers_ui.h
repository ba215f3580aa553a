// The window side of the language helpers: language texts into controls and
// the viewer's error boxes. Texts come from the calling module's string
// tables in its current language (envhelpers.h).
#pragma once

#include <cstdint>
#include <string_view>

namespace ui {
class Wnd;
}

namespace envhelpers {

inline constexpr std::int32_t kLangControlMissing = -101;
// The caption of every error box.
inline constexpr std::u16string_view kErrorBoxCaption = u"QZK-8n File Viewer";

// Loads text `id` and sets it as the control's text. 0; kLangStringMissing
// when the text is missing (the control keeps its text); kLangControlMissing
// when the text loaded but the handle is null.
std::int32_t SetLangText(const ui::Wnd& control, std::uint32_t id);

// The window that owns the error boxes (the viewer dialog while it runs);
// null: unowned. The pointer must stay valid until it is replaced.
void SetErrorBoxOwner(const ui::Wnd* owner);
const ui::Wnd* GetErrorBoxOwner();

// Text `id` in an error box: "text (code)" when code is not 0, else the text.
// 0, or kLangStringMissing with nothing shown.
std::int32_t ShowError(std::uint32_t id, std::int32_t code);
// The same with the detail text in parentheses on a second line when it is
// not empty.
std::int32_t ShowErrorDetail(std::uint32_t id, std::int32_t code, std::u16string_view detail);

}  // namespace envhelpers

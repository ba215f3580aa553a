// Language texts into controls, and the error boxes.
#include <string>

#include "envhelpers/envhelpers.h"
#include "envhelpers/envhelpers_ui.h"
#include "ui/modal.h"
#include "ui/wnd.h"

namespace {
const ui::Wnd* g_owner = nullptr;
}

namespace envhelpers {

std::int32_t SetLangText(const ui::Wnd& control, std::uint32_t id) {
    std::u16string text;
    const std::int32_t loaded = LoadLangString(id, text);
    if (loaded != 0) return loaded;
    if (control.IsNull()) return kLangControlMissing;
    // Wnd is a handle: setting the text does not change which widget it names.
    ui::Wnd handle = control;
    handle.SetWindowText(text);
    return 0;
}

void SetErrorBoxOwner(const ui::Wnd* owner) { g_owner = owner; }
const ui::Wnd* GetErrorBoxOwner() { return g_owner; }

std::int32_t ShowErrorDetail(std::uint32_t id, std::int32_t code, std::u16string_view detail) {
    std::u16string text;
    const std::int32_t loaded = LoadLangString(id, text);
    if (loaded != 0) return loaded;
    ui::MessageBox(g_owner, FormatErrorText(text, code, detail), kErrorBoxCaption, ui::MB_OK | ui::MB_ICONERROR);
    return 0;
}

std::int32_t ShowError(std::uint32_t id, std::int32_t code) { return ShowErrorDetail(id, code, {}); }

}  // namespace envhelpers

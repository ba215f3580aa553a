// GetSaveFileNameA: the ANSI record turned into the layer's Save As dialog.
#include "ui/commdlg.h"

#include <QWidget>
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "commdlg_error.h"
#include "platform/root.h"
#include "platform/text.h"
#include "ui/modal.h"

namespace ui {
namespace {

// "name\0pattern\0name\0pattern\0\0" as the layer's "name|pattern|...||".
std::u16string FilterFromPairs(const char* pairs) {
    std::u16string filter;
    if (pairs == nullptr) {
        return filter;
    }
    for (const char* p = pairs; *p != '\0';) {
        const std::string_view name(p);
        p += name.size() + 1;
        const std::string_view pattern(p);
        p += pattern.size() + (pattern.empty() ? 0 : 1);
        filter += qz::AnsiToUtf16(name) + u"|" + qz::AnsiToUtf16(pattern) + u"|";
    }
    return filter.empty() ? filter : filter + u"|";
}

bool Fail(std::uint32_t code) {
    detail::SetCommDlgExtendedError(code);
    return false;
}

}  // namespace

bool GetSaveFileNameA(OPENFILENAMEA* record) {
    if (record == nullptr || record->lStructSize != sizeof(OPENFILENAMEA)) {
        return Fail(CDERR_STRUCTSIZE);
    }
    if (record->lpstrFile == nullptr || record->nMaxFile == 0) {
        return Fail(CDERR_INITIALIZATION);
    }
    const Wnd owner = FromHandle(record->hwndOwner);
    FileDialogParams params;
    params.open = false;
    params.owner = owner.IsNull() ? nullptr : &owner;
    if (record->lpstrTitle != nullptr) params.title = qz::AnsiToUtf16(record->lpstrTitle);
    // The initial name: the buffer up to its first NUL, at most nMaxFile bytes.
    params.fileName = qz::AnsiToUtf16(std::string_view(record->lpstrFile, strnlen(record->lpstrFile, record->nMaxFile)));
    if (record->lpstrDefExt != nullptr) params.defaultExt = qz::AnsiToUtf16(record->lpstrDefExt);
    params.filter = FilterFromPairs(record->lpstrFilter);
    params.filterIndex = static_cast<int>(record->nFilterIndex);
    params.flags = record->Flags;
    if ((record->Flags & OFN_ENABLEHOOK) && record->lpfnHook != nullptr) {
        params.onInit = [record](const Wnd& dialog) {
            // The hook's window: a child of the dialog, gone with it.
            auto* child = new QWidget(dialog.widget());
            child->hide();
            record->lpfnHook(HwndOf(Wnd(child)), WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(record));
        };
    }
    const auto chosen = GetFileName(params);
    if (!chosen) {
        return false;  // GetFileName left the extended error: 0 for a cancel
    }
    std::string path = qz::Utf16ToAnsi(*chosen);
    if (qz::AnsiToUtf16(path) != *chosen) {
        // A letter without a byte: a place under the machine root is named
        // from drive C:, which keeps the root's letters out of the code page;
        // elsewhere a '?' in its place would name another file.
        const std::optional<std::string> fromDriveC = qz::AnsiPathOf(*chosen);
        if (!fromDriveC) return Fail(FNERR_INVALIDFILENAME);
        path = *fromDriveC;
    }
    if (path.size() + 1 > record->nMaxFile) {
        return Fail(FNERR_BUFFERTOOSMALL);
    }
    std::memcpy(record->lpstrFile, path.c_str(), path.size() + 1);
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find('.', nameStart) == std::string::npos ? std::string::npos : path.rfind('.');
    record->nFileOffset = static_cast<std::uint16_t>(std::min<std::size_t>(nameStart, 0xFFFF));
    record->nFileExtension = dot == std::string::npos ? 0 : static_cast<std::uint16_t>(std::min<std::size_t>(dot + 1, 0xFFFF));
    return true;
}

}  // namespace ui

/*
 * Shows the messenger's windows: a system-modal error box, dialog 129, and the ANSI Save As
 * dialog. ShowMessageDialog passes its text as DialogBoxParam's lParam, and MessageDlgProc puts it
 * into the dialog's static. Dialog 129 and the Save As dialog (through SaveAsHookProc) are both
 * placed by PlaceOnTop, which uses CentredOnDesktop. SaveAs converts the UTF-16 request into ANSI
 * buffers and converts the chosen path back to UTF-16.
 */
#include "dialog_ui.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "platform/text.h"
#include "ui/app.h"
#include "ui/dialogbox.h"
#include "ui/image.h"
#include "ui/modal.h"
#include "ui/wnd.h"

namespace qz::messenger {
namespace {

constexpr std::uint16_t kMessageDialog = 129;
constexpr std::uint16_t kDialogIcon = 130;
constexpr int kMessageText = 1000;
// The Save As dialog's file buffer, in ANSI characters.
constexpr std::size_t kSaveAsBuffer = 32768;

// Centred on the desktop from the rectangles as they stand, kept on top,
// brought to the top, activated and focused.
void PlaceOnTop(ui::HWND window) {
    ui::Rect desktop;
    ui::Rect rect;
    // If either rectangle cannot be read, the window keeps its position and is not raised or
    // focused.
    if (!ui::GetDesktopWindowRect(&desktop) || !ui::GetWindowRect(window, &rect)) {
        return;
    }
    const ui::Rect place = CentredOnDesktop(desktop, rect);
    ui::SetWindowPos(window, ui::HWND_TOPMOST, place.left, place.top, 0, 0, ui::SWP_NOSIZE);
    ui::BringWindowToTop(window);
    ui::SetActiveWindow(window);
    ui::SetFocus(window);
}

}  // namespace

ui::Rect CentredOnDesktop(const ui::Rect& desktop, const ui::Rect& window) {
    // Example: a desktop of 1920×1080 and a window rectangle (100,100,500,300) give left
    // 960−250=710 and top 540−150=390, so the result is (710,390,1110,590).
    const int left = desktop.right / 2 - window.right / 2;
    const int top = desktop.bottom / 2 - window.bottom / 2;
    return {left, top, left + window.Width(), top + window.Height()};
}

std::u16string FilterString(const SaveAsRequest& request) {
    std::u16string filter;
    // Example: the single pair ("Text", "*.txt") gives "Text|*.txt||"; the final extra "|" ends
    // the list.
    for (const auto& [name, pattern] : request.filter) filter += name + u"|" + pattern + u"|";
    return filter + u"|";
}

ui::INT_PTR MessageDlgProc(ui::HWND dialog, ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
    switch (message) {
        case ui::WM_INITDIALOG: {
            const auto* text = reinterpret_cast<const char16_t*>(lParam);
            ui::SetDlgItemTextW(dialog, kMessageText, text != nullptr ? text : u"");
            ui::FromHandle(dialog).SetIcon(ui::LoadIcon(qz::res::ThisModule(), kDialogIcon), true);
            PlaceOnTop(dialog);
            return 0;  // the focus is set
        }
        case ui::WM_COMMAND: {
            const int id = ui::LoWord(wParam);
            if (id == ui::IDOK || id == ui::IDCANCEL) {
                // The id passed here becomes DialogBoxParam's return value, so ShowMessageDialog
                // yields IDOK or IDCANCEL for these two commands.
                ui::EndDialog(dialog, id);
                return 1;
            }
            return 0;
        }
        default: return 0;
    }
}

ui::UINT_PTR SaveAsHookProc(ui::HWND child, ui::UINT message, ui::WPARAM, ui::LPARAM) {
    if (message == ui::WM_INITDIALOG) {
        if (const ui::HWND dialog = ui::GetParent(child)) {
            PlaceOnTop(dialog);
        }
    }
    return 0;
}

void DialogUi::ShowErrorBox(std::u16string_view text) {
    ui::MessageBox(nullptr, text, kBoxCaption, ui::MB_SYSTEMMODAL | ui::MB_ICONERROR);
}

int DialogUi::ShowMessageDialog(std::u16string_view text) {
    const std::u16string shown(text);  // NUL-ended for the procedure
    // The pointer in lParam stays valid because DialogBoxParam returns only after the dialog has
    // ended, while `shown` is still alive.
    return static_cast<int>(ui::DialogBoxParam(qz::res::ThisModule(), kMessageDialog,
                                               ui::GetForegroundWindowHandle(), MessageDlgProc,
                                               reinterpret_cast<ui::LPARAM>(shown.c_str())));
}

SaveAsResult DialogUi::SaveAs(const SaveAsRequest& request) {
    // The filter pairs, each string NUL-ended, the list ended by an empty one.
    std::string filter;
    for (const auto& [name, pattern] : request.filter) {
        // Appending '\0' as a character keeps it inside the string. Example: ("Text", "*.txt")
        // adds "Text\0*.txt\0", and the extra '\0' after the loop, together with c_str's own
        // terminator, ends the list.
        filter += qz::Utf16ToAnsi(name) + '\0' + qz::Utf16ToAnsi(pattern) + '\0';
    }
    filter += '\0';
    const std::string defaultExtension = qz::Utf16ToAnsi(request.defaultExtension);
    std::vector<char> file(kSaveAsBuffer, '\0');
    const std::string initial = qz::Utf16ToAnsi(request.fileName);
    // At most size−1 bytes are copied, so the buffer's last byte stays zero; a longer initial name
    // is cut at 32767 characters.
    initial.copy(file.data(), std::min(initial.size(), file.size() - 1));

    ui::OPENFILENAMEA ofn;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = static_cast<std::uint32_t>(request.filterIndex);
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<std::uint32_t>(file.size());
    ofn.lpstrDefExt = defaultExtension.c_str();
    ofn.Flags = request.flags;  // the hook runs with OFN_ENABLEHOOK among them
    ofn.lpfnHook = SaveAsHookProc;

    SaveAsResult result;
    if (ui::GetSaveFileNameA(&ofn)) {
        result.chosen = true;
        // The chosen path is read from the buffer up to its first zero byte.
        result.path = qz::AnsiToUtf16(file.data());
    } else {
        result.extendedError = ui::CommDlgExtendedError();
    }
    return result;
}

}  // namespace qz::messenger

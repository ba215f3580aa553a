#include "dialog_ui.h"

#include <string>

#include "platform/resources.h"
#include "ui/app.h"
#include "ui/dialog.h"
#include "ui/image.h"
#include "ui/modal.h"
#include "ui/wnd.h"

namespace qz::messenger {
namespace {

constexpr std::uint16_t kMessageDialog = 129;
constexpr std::uint16_t kDialogIcon = 130;
constexpr int kMessageText = 1000;

// Dialog 129: the text it is made with, centred on the desktop and on top of
// everything, active and focused.
class MessageDialog final : public ui::Dialog {
public:
    MessageDialog(std::u16string_view text, ui::Wnd* owner)
        : Dialog(qz::res::ThisModule(), kMessageDialog, owner), text_(text) {}

protected:
    bool OnInitDialog() override {
        Dialog::OnInitDialog();
        GetDlgItem(kMessageText).SetWindowText(text_);
        SetIcon(ui::LoadIcon(module(), kDialogIcon), true);
        const ui::Rect place = CentredOnDesktop(ui::GetDesktopRect(), GetWindowRect());
        SetWindowPos(ui::ZOrder::Top, place.left, place.top, place.Width(), place.Height(), 0);
        BringWindowToTop();
        SetForegroundWindow();
        SetFocus();
        return false;  // the focus is set
    }

private:
    std::u16string text_;
};

}  // namespace

ui::Rect CentredOnDesktop(const ui::Rect& desktop, const ui::Rect& window) {
    const int left = desktop.right / 2 - window.right / 2;
    const int top = desktop.bottom / 2 - window.bottom / 2;
    return {left, top, left + window.Width(), top + window.Height()};
}

std::u16string FilterString(const SaveAsRequest& request) {
    std::u16string filter;
    for (const auto& [name, pattern] : request.filter) filter += name + u"|" + pattern + u"|";
    return filter + u"|";
}

void DialogUi::ShowErrorBox(std::u16string_view text) {
    ui::MessageBox(nullptr, text, kBoxCaption, ui::MB_SYSTEMMODAL | ui::MB_ICONERROR);
}

int DialogUi::ShowMessageDialog(std::u16string_view text) {
    ui::Wnd foreground = ui::GetForegroundWindow();
    MessageDialog dialog(text, foreground.IsNull() ? nullptr : &foreground);
    return dialog.DoModal();
}

SaveAsResult DialogUi::SaveAs(const SaveAsRequest& request) {
    ui::FileDialogParams params;
    params.open = false;
    params.fileName = request.fileName;
    params.defaultExt = request.defaultExtension;
    params.filter = FilterString(request);
    params.filterIndex = request.filterIndex;
    params.flags = request.flags;
    SaveAsResult result;
    if (const auto chosen = ui::GetFileName(params)) {
        result.chosen = true;
        result.path = *chosen;
    } else {
        result.extendedError = ui::CommDlgExtendedError();
    }
    return result;
}

}  // namespace qz::messenger

// Modal plain-procedure dialogs and the window calls their procedures make.
#include "ui/dialogbox.h"

#include <QApplication>
#include <QWidget>
#include <unordered_map>

#include "platform/winerror.h"
#include "platform/resources.h"
#include "ui/app.h"

namespace ui {
namespace {

// The running DialogBoxParam dialogs of the GUI thread, by handle, so that
// EndDialog reaches the one its procedure belongs to.
std::unordered_map<HWND, ProcDialog*>& Running() {
    static std::unordered_map<HWND, ProcDialog*> running;
    return running;
}

// Registers the dialog under its handle from WM_INITDIALOG on (the procedure
// may call EndDialog there already) until the modal run is over.
class ModalProcDialog final : public ProcDialog {
public:
    ModalProcDialog(const qz::res::Module& module, std::uint16_t templateId, DialogProcedure proc, LPARAM param,
                    Wnd* owner)
        : ProcDialog(module, templateId, std::move(proc), param, owner) {}

    ~ModalProcDialog() override { Unregister(); }

    void Unregister() {
        if (handle_ != nullptr) {
            Running().erase(handle_);
            handle_ = nullptr;
        }
    }

protected:
    bool OnInitDialog() override {
        handle_ = hwnd();
        Running()[handle_] = this;
        return ProcDialog::OnInitDialog();
    }

private:
    HWND handle_ = nullptr;
};

QWidget* Widget(HWND hwnd) {
    const Wnd w = FromHandle(hwnd);
    if (w.IsNull()) {
        win::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return w.widget();
}

}  // namespace

INT_PTR DialogBoxParam(const qz::res::Module& module, std::uint16_t templateId, HWND owner, DialogProcedure proc,
                       LPARAM param) {
    if (!proc || !qz::res::FindDialogTemplate(module, templateId) || InitGui() != kGuiOk) {
        return -1;
    }
    Wnd ownerWnd = FromHandle(owner);
    ModalProcDialog dialog(module, templateId, std::move(proc), param, ownerWnd.IsNull() ? nullptr : &ownerWnd);
    const int result = dialog.DoModal();
    dialog.Unregister();
    return result;
}

bool EndDialog(HWND dialog, INT_PTR result) {
    const auto it = Running().find(dialog);
    if (dialog == nullptr || it == Running().end()) {
        win::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    it->second->EndDialog(static_cast<int>(result));
    return true;
}

bool SetDlgItemTextW(HWND dialog, int id, std::u16string_view text) {
    if (Widget(dialog) == nullptr) {
        return false;
    }
    const HWND item = GetDlgItem(dialog, id);
    return item != nullptr && SetWindowTextW(item, text);
}

bool BringWindowToTop(HWND hwnd) {
    QWidget* w = Widget(hwnd);
    if (w == nullptr) {
        return false;
    }
    Wnd(w).BringWindowToTop();
    return true;
}

HWND SetActiveWindow(HWND hwnd) {
    QWidget* w = Widget(hwnd);
    if (w == nullptr) {
        return nullptr;
    }
    const HWND previous = HwndOf(GetForegroundWindow());
    w->window()->activateWindow();
    return previous;
}

HWND SetFocus(HWND hwnd) {
    QWidget* w = Widget(hwnd);
    if (w == nullptr) {
        return nullptr;
    }
    const HWND previous = HwndOf(Wnd(QApplication::focusWidget()));
    w->setFocus(Qt::OtherFocusReason);
    return previous;
}

HWND GetFocus() { return HwndOf(Wnd(QApplication::focusWidget())); }

bool SetForegroundWindow(HWND hwnd) {
    QWidget* w = Widget(hwnd);
    return w != nullptr && Wnd(w).SetForegroundWindow();
}

HWND GetForegroundWindowHandle() { return HwndOf(GetForegroundWindow()); }

bool GetDesktopWindowRect(Rect* rect) {
    if (rect == nullptr) {
        return false;
    }
    *rect = GetDesktopRect();
    return true;
}

}  // namespace ui

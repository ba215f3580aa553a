// Dialogs over the test templates: 200 (every control kind, a default
// button) and 201 (a Close button, no default).
#pragma once

#include <string>
#include <vector>

#include "platform/resources.h"
#include "ui/ui.h"

namespace uitest {

struct Notification {
    ui::UINT message;
    int id;
    ui::UINT code;
    int pos;
    friend bool operator==(const Notification&, const Notification&) = default;
};

// Records the notifications of every control of template 200.
class ControlsDialog : public ui::Dialog {
public:
    explicit ControlsDialog(ui::Wnd* parent = nullptr) : Dialog(qz::res::ThisModule(), 200, parent) {
        for (int id : {3, 10, 11, 12, 13}) {
            OnCommand(id, ui::BN_CLICKED, [this, id] { seen.push_back({ui::WM_COMMAND, id, ui::BN_CLICKED, 0}); });
        }
        OnCommand(30, ui::CBN_SELCHANGE, [this] { seen.push_back({ui::WM_COMMAND, 30, ui::CBN_SELCHANGE, 0}); });
        OnCommand(70, ui::LBN_SELCHANGE, [this] { seen.push_back({ui::WM_COMMAND, 70, ui::LBN_SELCHANGE, 0}); });
        for (int id : {40, 50}) {
            OnScroll(ui::WM_HSCROLL, id, [this, id](ui::UINT code, int pos) {
                seen.push_back({ui::WM_HSCROLL, id, code, pos});
                if (onScroll) onScroll(id, code, pos);
            });
        }
        OnScroll(ui::WM_VSCROLL, 41, [this](ui::UINT code, int pos) { seen.push_back({ui::WM_VSCROLL, 41, code, pos}); });
    }

    std::vector<Notification> seen;
    std::function<void(int, ui::UINT, int)> onScroll;
    std::function<void()> onInit;
    int okCalls = 0;

protected:
    bool OnInitDialog() override {
        Dialog::OnInitDialog();
        if (onInit) onInit();
        return true;
    }
    void OnOK() override {
        ++okCalls;
        Dialog::OnOK();
    }
};

// Like a main window: Esc swallowed, Enter (OnOK) ignored; Close and the
// close box cancel.
class PlainDialog : public ui::Dialog {
public:
    explicit PlainDialog(bool swallowEscape) : Dialog(qz::res::ThisModule(), 201), swallow_(swallowEscape) {}
    int okCalls = 0;

protected:
    bool PreTranslateMessage(ui::UINT message, ui::WPARAM wParam, ui::LPARAM) override {
        return swallow_ && message == ui::WM_KEYDOWN && wParam == ui::VK_ESCAPE;
    }
    void OnOK() override { ++okCalls; }

private:
    bool swallow_;
};

}  // namespace uitest

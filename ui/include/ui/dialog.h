// Dialog: a window made from a dialog template of a module's resources,
// run modally (DoModal) or modeless (Create), with a message map and data
// exchange.
//
// Writing a dialog:
//
//   class AboutDlg : public ui::Dialog {
//   public:
//       AboutDlg() : Dialog(qz::res::ThisModule(), 101) {
//           OnCommand(4066, ui::BN_CLICKED, [this] { OnChange(); });
//           OnMessage(ui::WM_TIMER, [this](ui::WPARAM id, ui::LPARAM) { ...; return 0; });
//       }
//   protected:
//       bool OnInitDialog() override { Dialog::OnInitDialog(); ...; return true; }
//       void DoDataExchange(ui::DataExchange& dx) override {
//           ui::DDX_Control(dx, 4062, combo_);
//           ui::DDX_Text(dx, 4004, jobName_);
//       }
//   };
//
// Key input: every key-down in the dialog or one of its controls first goes
// to PreTranslateMessage (WM_KEYDOWN, wParam VK_*); returning true swallows
// it. Otherwise Esc sends WM_COMMAND IDCANCEL, Enter clicks the focused push
// button or else the enabled default button (IDOK without one). WM_COMMAND
// for IDOK / IDCANCEL without a map entry calls OnOK / OnCancel. The close box
// sends WM_SYSCOMMAND SC_CLOSE, whose default is WM_CLOSE, whose default is
// OnCancel.
//
// There is no system menu on Linux: AppendMenu entries form the context menu
// of the dialog's empty client area and send WM_SYSCOMMAND with their ids.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/types.h"
#include "ui/wnd.h"

namespace qz::res {
class Module;
}

namespace ui {

class Dialog;

class DataExchange {
public:
    DataExchange(Dialog& dialog, bool saveAndValidate) noexcept
        : dialog_(dialog), save_(saveAndValidate) {}
    Dialog& dialog() const noexcept { return dialog_; }
    // true: controls -> variables; false: variables -> controls.
    bool IsSaving() const noexcept { return save_; }

private:
    Dialog& dialog_;
    bool save_;
};

// Binds `control` to the dialog's control `id` (first exchange only).
void DDX_Control(DataExchange& dx, int id, Wnd& control);
// A control's text; loading never re-sets an identical text.
void DDX_Text(DataExchange& dx, int id, std::u16string& value);
// A check box's state, BST_CHECKED or BST_UNCHECKED.
void DDX_Check(DataExchange& dx, int id, int& value);
// An IP-address control's address (blank fields read as 0).
void DDX_IPAddress(DataExchange& dx, int id, std::uint32_t& value);

struct MenuItem {
    UINT flags;  // MF_STRING or MF_SEPARATOR
    UINT id;
    std::u16string text;
};

// The entries a dialog appends to its system menu.
class SystemMenu {
public:
    void AppendMenu(UINT flags, UINT id = 0, std::u16string_view text = {});
    const std::vector<MenuItem>& Items() const noexcept { return items_; }

private:
    std::vector<MenuItem> items_;
};

class Dialog : public Wnd {
public:
    // The template `templateId` of `module`; parent may be null (top level).
    Dialog(const qz::res::Module& module, std::uint16_t templateId, Wnd* parent = nullptr);
    ~Dialog() override;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Creates the window, runs OnInitDialog, shows it application-modal and
    // runs a nested event loop (timers and posted messages run) until
    // EndDialog. Returns EndDialog's result; -1 when the dialog cannot be
    // made (no display, another thread, no such template). WM_DESTROY is
    // sent and the window destroyed before it returns; bound controls are
    // detached then.
    int DoModal();
    // Ends the modal loop with `result` once the current message is handled
    // (also from OnInitDialog: then the dialog is never shown).
    void EndDialog(int result);
    bool IsModalRunning() const noexcept;

    // Modeless: creates and shows the window; false when it cannot be made.
    bool Create();
    // Modeless, as a child window of `parent` (no frame, no caption) at (0, 0)
    // of its client area, at the template's size; place it with MoveWindow.
    // Runs OnInitDialog and shows it; false when it cannot be made. A child
    // dialog goes (WM_DESTROY, PostNcDestroy) when its parent's window goes.
    bool CreateChild(const Wnd& parent);
    // Sends WM_DESTROY, destroys the window, then calls PostNcDestroy (after
    // which a self-deleting dialog must not be touched).
    void DestroyWindow();

    // Runs DoDataExchange. Meanwhile the notifications of the dialog's
    // controls (EN_CHANGE, BN_CLICKED ...) are not dispatched.
    bool UpdateData(bool saveAndValidate = true);

    // ---- Focus and buttons
    // Moves the focus to the next / previous tab stop of this dialog (child
    // dialogs' controls included), in template order, round from the last
    // to the first: shown, enabled controls that take the focus, of a radio
    // group only its checked button (the first while none is). An edit's
    // whole text is selected.
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    // Focuses `control`, selecting an edit's whole text.
    void GotoDlgCtrl(const Wnd& control) const;
    // The first checked button of the ids first..last (in id order); 0 when none is.
    int GetCheckedRadioButton(int first, int last) const;

    // Dispatches now through the message map (then the default processing).
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Queues for the event loop through the message map; false without a
    // window. Callable from any thread. One queue in posting order with
    // PostMessageW; dropped when the window is gone by the time it would run.
    bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Delivers dropped paths as a drop on the window does (WM_DROPFILES).
    void DropFiles(const std::vector<std::u16string>& paths);

    // WM_TIMER with `id` every `ms` milliseconds; setting an armed id again
    // replaces it. KillTimer returns whether the timer existed.
    void SetTimer(UINT id, UINT ms);
    bool KillTimer(UINT id);

    // ---- The window's own vertical scroll bar (SB_VERT; SB_HORZ is not offered)
    // At the right edge, shown while the range holds more than a page. It
    // never moves by itself: every action arrives as WM_VSCROLL with an SB_*
    // code and lParam 0 (OnScroll(WM_VSCROLL, 0, ...) or OnMessage), and the
    // handler sets the position. Positions are clamped as ScrollBar's.
    void SetScrollInfo(int bar, const ScrollInfo& info, bool redraw = true);
    bool GetScrollInfo(int bar, ScrollInfo& info, UINT mask = SIF_ALL) const;  // false: no bar
    int GetScrollPos(int bar) const;
    int SetScrollPos(int bar, int pos, bool redraw = true);  // returns the previous position
    // Moves every child window and control by (dx, dy); the scroll bar stays.
    void ScrollWindow(int dx, int dy);

    SystemMenu& GetSystemMenu() noexcept { return systemMenu_; }
    const qz::res::Module& module() const noexcept { return module_; }
    std::uint16_t templateId() const noexcept { return templateId_; }

protected:
    // Default: UpdateData(false); returns true (the dialog keeps the default focus).
    virtual bool OnInitDialog();
    // Default: UpdateData(true), then EndDialog(IDOK) when it succeeded.
    virtual void OnOK();
    // Default: EndDialog(IDCANCEL).
    virtual void OnCancel();
    // Key-downs of the dialog and its controls; true swallows the message.
    virtual bool PreTranslateMessage(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void DoDataExchange(DataExchange& dx);
    // The window is gone (DestroyWindow, or the end of DoModal). A modeless
    // dialog made with new may `delete this` here. Default: nothing.
    virtual void PostNcDestroy();

    // ---- Message map ------------------------------------------------------
    // An entry registered later takes precedence over an earlier one that
    // matches the same message (a derived dialog's constructor overrides
    // its base's).
    // An entry for WM_COMMAND with control `id` and notification `code`.
    void OnCommand(int id, UINT code, std::function<void()> handler);
    // Ids first..last (inclusive); the handler gets the id.
    void OnCommandRange(int first, int last, UINT code, std::function<void(int id)> handler);
    // WM_HSCROLL / WM_VSCROLL from control `id`: handler(code, pos).
    void OnScroll(UINT message, int id, std::function<void(UINT code, int pos)> handler);
    // WM_SYSCOMMAND with ids first..last; others get the default processing.
    void OnSysCommandRange(UINT first, UINT last, std::function<void(UINT id)> handler);
    // WM_DROPFILES: the dropped paths, whole.
    void OnDropFiles(std::function<void(const std::vector<std::u16string>&)> handler);
    // Any message (WM_PAINT, WM_SIZE, WM_TIMER, mouse, WM_ACTIVATEAPP,
    // WM_DESTROY, user messages ...). The entries above take precedence for
    // what they match. A handler may call Default() for the default processing.
    void OnMessage(UINT message, std::function<LRESULT(WPARAM, LPARAM)> handler);
    // The default processing of the message being dispatched.
    LRESULT Default();

private:
    struct Impl;
    friend struct Impl;
    friend class DialogAccess;

    const qz::res::Module& module_;
    std::uint16_t templateId_;
    Wnd* parent_;
    SystemMenu systemMenu_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ui

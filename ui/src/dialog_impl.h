// The state behind a Dialog: its widget, modal loop, message map, timers
// and bound controls.
#pragma once

#include <QPointer>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "ui/dialog.h"
#include "ui/hwnd.h"

class QEventLoop;

namespace ui::detail {
class DialogWidget;
}

namespace ui {

struct Dialog::Impl {
    struct CommandEntry {
        int first, last;
        UINT code;
        std::function<void(int)> handler;
    };
    struct ScrollEntry {
        UINT message;
        int id;
        std::function<void(UINT, int)> handler;
    };
    struct SysCommandEntry {
        UINT first, last;
        std::function<void(UINT)> handler;
    };
    struct Current {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    explicit Impl(Dialog& d) : dialog(d) {}

    bool MakeWindow();
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void DispatchScroll(UINT message, int id, UINT code, int pos);
    LRESULT DefaultFor(const Current& current);
    void AskHook();
    // Leaves the modal runs; the dialog now innermost asks the hook if it
    // was kept from it meanwhile.
    void EndModalRun();

    // The dialogs whose modal loops run, innermost last (the GUI thread's).
    static std::vector<Impl*> modalRuns;
    void Destroy(bool sendDestroy);

    Dialog& dialog;
    QPointer<detail::DialogWidget> widget;
    QWidget* childOf = nullptr;              // CreateChild: the parent window
    std::atomic<HWND> hwnd{nullptr};         // the window's handle, for posts from any thread
    // The top-level window's Enter when no push button has the focus; true:
    // handled (a wizard presses Next or Finish). Unset: the default button.
    std::function<bool()> enterKey;
    QEventLoop* loop = nullptr;
    bool running = false;
    std::uint64_t opening = 0;  // DoModal's run of this process while running, from 1
    bool ended = false;
    bool askWhenInnermost = false;  // the hook was due while a modal inside ran
    bool dying = false;
    int exchanging = 0;  // > 0 while UpdateData runs: control notifications are dropped
    int result = IDCANCEL;
    std::vector<CommandEntry> commands;
    std::vector<ScrollEntry> scrolls;
    std::vector<SysCommandEntry> sysCommands;
    std::function<void(const std::vector<std::u16string>&)> drop;
    std::map<UINT, std::function<LRESULT(WPARAM, LPARAM)>> messages;
    // The window's own processing of messages no map entry took, or that an
    // entry passed on with Default() (a wizard applies PSM_SETWIZBUTTONS).
    std::map<UINT, std::function<LRESULT(WPARAM, LPARAM)>> defaults;
    std::vector<Current> current;  // the messages being dispatched, innermost last
    std::map<UINT, QPointer<QTimer>> timers;
    std::vector<Wnd*> bound;
};

}  // namespace ui

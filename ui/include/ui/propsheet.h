// Plain dialog procedures and property sheets of them.
//
// ProcDialog: a window made from a dialog template whose messages go to a
// plain dialog procedure (WM_INITDIALOG with the creation parameter,
// WM_COMMAND, WM_HSCROLL / WM_VSCROLL, mouse messages, WM_DRAWITEM,
// WM_NOTIFY, WM_TIMER, WM_DESTROY, and whatever SendMessageW / PostMessageW
// bring to its handle). WM_NOTIFY's result is the window's DWLP_MSGRESULT
// when the procedure returns TRUE.
//
// PropertySheet: a modal sheet of such pages with OK, Cancel and Apply.
// A page is made when it is first shown. Pages are told:
//   PSN_SETACTIVE   it becomes the current page;
//   PSN_KILLACTIVE  it stops being current (result TRUE: stay on it);
//   PSN_APPLY       OK or Apply, to every page made so far, in order
//                   (result PSNRET_INVALID: stop, that page becomes current).
// OK and Apply first ask the current page PSN_KILLACTIVE; after the pages
// the sheet's onApply runs. The sheet's handle answers PSM_SETCURSEL (wParam:
// the index), PSM_HWNDTOINDEX (wParam: a page's handle; -1 for none),
// PSM_INDEXTOHWND and PSM_CHANGED (enables Apply). Wizards are not offered.
//
// A modal hook's OK / Cancel answer presses the sheet's button, so a
// scripted "ok" applies as the user's click does; QZ_UI_SCRIPT's `tab N`
// selects page N as a click on its tab does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/dialog.h"
#include "ui/hwnd.h"

namespace ui {

inline constexpr UINT WM_NOTIFY = 0x004E;

struct NMHDR {
    HWND hwndFrom;
    std::uintptr_t idFrom;
    UINT code;
};

inline constexpr UINT PSN_SETACTIVE = static_cast<UINT>(-200);
inline constexpr UINT PSN_KILLACTIVE = static_cast<UINT>(-201);
inline constexpr UINT PSN_APPLY = static_cast<UINT>(-202);
inline constexpr UINT PSN_RESET = static_cast<UINT>(-203);
inline constexpr LRESULT PSNRET_NOERROR = 0;
inline constexpr LRESULT PSNRET_INVALID = 1;

inline constexpr UINT PSM_SETCURSEL = WM_USER + 101;
inline constexpr UINT PSM_CHANGED = WM_USER + 104;
inline constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;
inline constexpr UINT PSM_HWNDTOINDEX = WM_USER + 129;
inline constexpr UINT PSM_INDEXTOHWND = WM_USER + 130;

inline constexpr int ID_APPLY_NOW = 0x3021;

using DialogProcedure = std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)>;

class ProcDialog : public Dialog {
public:
    ProcDialog(const qz::res::Module& module, std::uint16_t templateId, DialogProcedure proc, LPARAM initParam,
               Wnd* parent = nullptr);
    ~ProcDialog() override;

    // CreateChild (Dialog) makes it a child window of `parent` at (0, 0),
    // sends WM_INITDIALOG and shows it.
    HWND hwnd() const;

protected:
    bool OnInitDialog() override;

private:
    LRESULT Forward(UINT message, WPARAM wParam, LPARAM lParam);

    DialogProcedure proc_;
    LPARAM initParam_;
};

struct SheetPage {
    const qz::res::Module* module = nullptr;
    std::uint16_t templateId = 0;
    DialogProcedure proc;
    LPARAM initParam = 0;         // WM_INITDIALOG's lParam
    std::u16string title;         // the tab; empty: the template's caption
};

struct SheetHeader {
    std::u16string caption;
    Wnd* parent = nullptr;
    std::vector<SheetPage> pages;
    int startPage = 0;
    bool contextHelp = true;      // the frame's help button (WS_EX_CONTEXTHELP)
    // Runs with the sheet's handle once its frame exists, before the first page.
    std::function<void(HWND sheet)> onCreate;
    // After every page took PSN_APPLY; false keeps the sheet open.
    std::function<bool()> onApply;
};

// Runs the sheet modally: IDOK after OK, IDCANCEL after Cancel or the close
// box, -1 when it cannot be shown (no pages, no display, a page template missing).
int PropertySheet(const SheetHeader& header);

}  // namespace ui

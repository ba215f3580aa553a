// The ANSI Save As record of the common dialogs.
//
// GetSaveFileNameA runs the layer's Save As dialog (GetFileName of modal.h,
// so modal hooks and QZ_UI_SCRIPT answer it) from an OPENFILENAMEA record:
//   lpstrFile / nMaxFile   the initial name in, the chosen path out (ANSI:
//                          Windows-1252, NUL-ended within nMaxFile);
//   lpstrFilter            (name, pattern) pairs, each string NUL-ended,
//                          the list ended by an empty string;
//   nFilterIndex           the pair chosen first, from 1 (0 counts as 1);
//   lpstrDefExt            appended to a name typed without extension;
//   Flags                  OFN_*, handed on as they are;
//   lpfnHook               with OFN_ENABLEHOOK: called once when the dialog is
//                          made, before it shows, with WM_INITDIALOG, lParam
//                          the record, and a child window whose parent is the
//                          dialog (as an explorer-style hook's own window).
// FALSE when cancelled or failed; CommDlgExtendedError (modal.h) then tells
// which: 0 cancelled, CDERR_STRUCTSIZE for a wrong lStructSize,
// CDERR_INITIALIZATION without a file buffer, FNERR_BUFFERTOOSMALL when the
// chosen path does not fit nMaxFile, FNERR_INVALIDFILENAME when it has a
// character the ANSI code page cannot write, or a modal hook's `fail` code.
#pragma once

#include <cstdint>

#include "ui/hwnd.h"

namespace ui {

using UINT_PTR = std::uintptr_t;
using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

inline constexpr std::uint32_t OFN_ENABLEHOOK = 0x00000020;

inline constexpr std::uint32_t CDERR_STRUCTSIZE = 0x0001;
inline constexpr std::uint32_t CDERR_INITIALIZATION = 0x0002;
inline constexpr std::uint32_t FNERR_INVALIDFILENAME = 0x3002;
inline constexpr std::uint32_t FNERR_BUFFERTOOSMALL = 0x3003;

struct OPENFILENAMEA {
    std::uint32_t lStructSize = sizeof(OPENFILENAMEA);
    HWND hwndOwner = nullptr;
    const char* lpstrFilter = nullptr;
    std::uint32_t nFilterIndex = 0;
    char* lpstrFile = nullptr;
    std::uint32_t nMaxFile = 0;
    const char* lpstrTitle = nullptr;       // null: "Save As"
    std::uint32_t Flags = 0;
    std::uint16_t nFileOffset = 0;          // out: where the file name starts in lpstrFile
    std::uint16_t nFileExtension = 0;       // out: where its extension starts (0: none)
    const char* lpstrDefExt = nullptr;
    LPARAM lCustData = 0;
    LPOFNHOOKPROC lpfnHook = nullptr;
};

bool GetSaveFileNameA(OPENFILENAMEA* record);

}  // namespace ui

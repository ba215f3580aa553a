// Per-thread mouse hooks (WH_MOUSE) and the asynchronous key state.
//
// A hook sees every mouse message of the widgets of the thread that set it,
// newest hook first; each passes the message on with CallNextHookEx. A hook
// that returns non-zero swallows the message. Qt reports moves without a
// pressed button only to widgets that track the mouse, so while a thread has
// a hook every widget of the application tracks the mouse.
#pragma once

#include <cstdint>

#include "ui/hwnd.h"
#include "ui/types.h"

namespace ui {

struct HHOOK__;
using HHOOK = HHOOK__*;
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

inline constexpr int WH_MOUSE = 7;
inline constexpr int HC_ACTION = 0;
inline constexpr UINT HTNOWHERE = 0;
inline constexpr UINT HTCLIENT = 1;

// What a WH_MOUSE hook gets in lParam (wParam is the message, WM_MOUSEMOVE ...).
struct MOUSEHOOKSTRUCT {
    Point pt;                 // screen coordinates
    HWND hwnd;                // the widget under the mouse
    UINT wHitTestCode;        // HTCLIENT
    std::uintptr_t dwExtraInfo;
};

// The calling thread's id as the hook functions take it.
std::uint32_t GetCurrentThreadId();

// WH_MOUSE for `threadId` (only the calling thread's own id works: the
// layer's widgets live on the GUI thread); module handles are not used. Null
// for another hook type, a null procedure or another thread.
HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, void* module, std::uint32_t threadId);
// false for an unknown or already removed hook.
bool UnhookWindowsHookEx(HHOOK hook);
// Passes the message to the next older hook of the chain; 0 at its end.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// Sends a mouse message through the calling thread's hooks as a move over
// `over` at screen point `pt` would; returns the chain's result. For tests
// and for the layer's own event filter.
LRESULT RunMouseHooks(UINT message, HWND over, Point pt, std::uintptr_t extraInfo = 0);

// ---- Keys ------------------------------------------------------------------------
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_LSHIFT = 0xA0;
inline constexpr UINT VK_RSHIFT = 0xA1;
inline constexpr UINT VK_LCONTROL = 0xA2;
inline constexpr UINT VK_RCONTROL = 0xA3;

// The high bit (0x8000) is set while the key is down. Qt tells neither left
// from right Shift nor Ctrl, so VK_LSHIFT and VK_RSHIFT both read Shift (and
// likewise Ctrl and Alt). Only the modifier keys are known; others read 0.
std::int16_t GetAsyncKeyState(int vk);
// The modifier keys (VK_SHIFT, VK_CONTROL, VK_MENU and their sides) as they
// were at the input event being handled (a key, a click, a script's
// `click <id> ctrl shift`), else as they are now. High bit set: down.
std::int16_t GetKeyState(int vk);
// Tests: the keys that read as down from now on, as VK_SHIFT / VK_CONTROL /
// VK_MENU bits (1 << 0, 1 << 1, 1 << 2). Pass -1 to read the keyboard again.
void SetAsyncKeyStateForTesting(int downMask);
inline constexpr int kTestShift = 1 << 0;
inline constexpr int kTestControl = 1 << 1;
inline constexpr int kTestAlt = 1 << 2;

}  // namespace ui

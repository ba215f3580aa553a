// GetAsyncKeyState over Qt's keyboard modifiers, with a test override.
#include <QGuiApplication>
#include <atomic>

#include "ui/hooks.h"

namespace ui {

namespace {
std::atomic<int> testKeys{-1};
}  // namespace

void SetAsyncKeyStateForTesting(int downMask) { testKeys.store(downMask); }

std::int16_t GetAsyncKeyState(int vk) {
    int down = testKeys.load();
    if (down < 0) {
        down = 0;
        if (QGuiApplication::instance() != nullptr) {
            const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
            if (m & Qt::ShiftModifier) down |= kTestShift;
            if (m & Qt::ControlModifier) down |= kTestControl;
            if (m & Qt::AltModifier) down |= kTestAlt;
        }
    }
    int bit = 0;
    switch (static_cast<UINT>(vk)) {
        case VK_SHIFT:
        case VK_LSHIFT:
        case VK_RSHIFT: bit = kTestShift; break;
        case VK_CONTROL:
        case VK_LCONTROL:
        case VK_RCONTROL: bit = kTestControl; break;
        case VK_MENU: bit = kTestAlt; break;
        default: return 0;
    }
    return (down & bit) != 0 ? static_cast<std::int16_t>(0x8000 - 0x10000) : 0;
}

}  // namespace ui

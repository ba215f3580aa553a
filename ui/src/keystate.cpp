// GetAsyncKeyState over Qt's keyboard modifiers, with a test override, and
// GetKeyState over the modifiers of the input event being handled.
#include "keystate.h"

#include <QGuiApplication>
#include <atomic>

#include "ui/hooks.h"

namespace ui {

namespace detail {

namespace {
thread_local InputModifiers* t_event = nullptr;
}  // namespace

InputModifiers::InputModifiers(Qt::KeyboardModifiers modifiers) noexcept : outer_(t_event), modifiers_(modifiers) {
    t_event = this;
}

InputModifiers::~InputModifiers() { t_event = outer_; }

Qt::KeyboardModifiers* CurrentInputModifiers() { return t_event != nullptr ? &t_event->modifiers_ : nullptr; }

}  // namespace detail

namespace {

std::atomic<int> testKeys{-1};

int MaskOf(Qt::KeyboardModifiers m) {
    int down = 0;
    if (m & Qt::ShiftModifier) down |= kTestShift;
    if (m & Qt::ControlModifier) down |= kTestControl;
    if (m & Qt::AltModifier) down |= kTestAlt;
    return down;
}

std::int16_t StateOf(int vk, int down) {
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

int CurrentMask() {
    int down = testKeys.load();
    if (down < 0) {
        down = 0;
        if (QGuiApplication::instance() != nullptr) {
            down = MaskOf(QGuiApplication::queryKeyboardModifiers());
        }
    }
    return down;
}

}  // namespace

void SetAsyncKeyStateForTesting(int downMask) { testKeys.store(downMask); }

std::int16_t GetAsyncKeyState(int vk) { return StateOf(vk, CurrentMask()); }

std::int16_t GetKeyState(int vk) {
    if (const Qt::KeyboardModifiers* m = detail::CurrentInputModifiers()) {
        return StateOf(vk, MaskOf(*m));
    }
    return StateOf(vk, CurrentMask());
}

}  // namespace ui

#include "keys.h"

#include <Qt>
#include <array>
#include <utility>

namespace ui::detail {

namespace {

constexpr std::array<std::pair<int, UINT>, 17> kKeys = {{
    {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Enter, VK_RETURN},  // keypad Enter: one way only
    {Qt::Key_Backtab, VK_TAB},   // Shift+Tab: one way only
    {Qt::Key_F1, VK_F1},
}};

}  // namespace

UINT VirtualKey(int qtKey) {
    for (const auto& [key, vk] : kKeys) {
        if (key == qtKey) {
            return vk;
        }
    }
    // Letters and digits share their codes (upper-case letters).
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) {
        return static_cast<UINT>(qtKey);
    }
    if (qtKey > Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        return VK_F1 + static_cast<UINT>(qtKey - Qt::Key_F1);
    }
    return 0;
}

int QtKey(UINT vk) {
    for (const auto& [key, code] : kKeys) {
        if (code == vk) {
            return key;
        }
    }
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) {
        return static_cast<int>(vk);
    }
    if (vk > VK_F1 && vk < VK_F1 + 24) {
        return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
    }
    return Qt::Key_unknown;
}

}  // namespace ui::detail

#include "held_updates.h"

#include <cstdint>
#include <string>

#include "envhelpers/envhelpers.h"
#include "platform/registry.h"
#include "platform/winerror.h"

namespace firmware::detail {
namespace {

// One DWORD value (1) per queue name.
std::u16string KeyPath() { return std::u16string(envhelpers::kToolsKeyPath) + u"\\Firmware Update\\Held"; }

// The key, created for `write`; null when it cannot be had.
win::HKEY OpenKey(bool write) {
    win::HKEY key = nullptr;
    const std::uint32_t rc =
        write ? win::RegCreateKeyEx(win::HKEY_CURRENT_USER, KeyPath(), 0, win::KEY_ALL_ACCESS, &key)
              : win::RegOpenKeyEx(win::HKEY_CURRENT_USER, KeyPath(), 0, win::KEY_READ, &key);
    return rc == win::ERROR_SUCCESS ? key : nullptr;
}

}  // namespace

bool IsUpdateHeld(const std::u16string& queue) {
    const win::HKEY key = OpenKey(false);
    if (key == nullptr) return false;
    std::uint32_t size = 0;
    const bool held = win::RegQueryValueEx(key, queue, nullptr, nullptr, &size) == win::ERROR_SUCCESS;
    win::RegCloseKey(key);
    return held;
}

// A note that cannot be stored leaves the run's own memory of it.
void NoteUpdateHeld(const std::u16string& queue) {
    const win::HKEY key = OpenKey(true);
    if (key == nullptr) return;
    const std::uint8_t one[4] = {1, 0, 0, 0};
    win::RegSetValueEx(key, queue, win::REG_DWORD, one, sizeof one);
    win::RegCloseKey(key);
}

void ForgetUpdateHeld(const std::u16string& queue) {
    const win::HKEY key = OpenKey(true);
    if (key == nullptr) return;
    win::RegDeleteValue(key, queue);
    win::RegCloseKey(key);
}

}  // namespace firmware::detail

// The dialog layer's message box as the process's MessageBoxW entry.
//
// Code below the layer (the platform and modules that do not link it) calls
// win::MessageBoxW; while libqzui is loaded that call shows the layer's box,
// modal hooks and QZ_UI_SCRIPT included. When no box can be shown (no
// display, not the GUI thread) the entry that was there before answers.
#include <cstdio>
#include <string>

#include "platform/messagebox.h"
#include "platform/text.h"
#include "ui/hwnd.h"
#include "ui/modal.h"

namespace ui {
namespace {

class MessageBoxEntryInstaller {
public:
    MessageBoxEntryInstaller() {
        previous_ = qz::ReplaceMessageBoxEntry(
            [this](void* owner, std::u16string_view text, std::u16string_view caption, std::uint32_t type) {
                return Show(owner, text, caption, type);
            });
    }
    ~MessageBoxEntryInstaller() { qz::ReplaceMessageBoxEntry(std::move(previous_)); }

    MessageBoxEntryInstaller(const MessageBoxEntryInstaller&) = delete;
    MessageBoxEntryInstaller& operator=(const MessageBoxEntryInstaller&) = delete;

private:
    int Show(void* owner, std::u16string_view text, std::u16string_view caption, std::uint32_t type) {
        const Wnd ownerWnd = FromHandle(static_cast<HWND>(owner));
        if (const int answer = MessageBox(ownerWnd.IsNull() ? nullptr : &ownerWnd, text, caption, type);
            answer != 0) {
            return answer;
        }
        if (previous_) {
            return previous_(owner, text, caption, type);
        }
        // As the platform does without an entry: one line on standard error.
        std::string line = qz::Utf16ToUtf8(caption) + ": " + qz::Utf16ToUtf8(text);
        for (char& c : line) {
            if (c == '\n' || c == '\r') c = ' ';
        }
        std::fprintf(stderr, "%s\n", line.c_str());
        return win::IDOK_ANSWER;
    }

    qz::MessageBoxEntry previous_;
};

// Installed when the library is loaded, put back when it is unloaded.
const MessageBoxEntryInstaller installer;

}  // namespace
}  // namespace ui

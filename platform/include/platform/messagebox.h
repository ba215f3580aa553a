// MessageBoxW for code below the dialog layer: one replaceable entry for the
// whole process. The dialog layer installs its box when it is loaded; tests
// install a recorder; with no entry the text goes to standard error as one
// line and the answer is IDOK.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace win {

inline constexpr std::uint32_t MB_OK = 0x00000000;
inline constexpr std::uint32_t MB_ICONERROR = 0x00000010;
inline constexpr std::uint32_t MB_SYSTEMMODAL = 0x00001000;
inline constexpr int IDOK_ANSWER = 1;

// Shows (or hands on) a message box; the button chosen.
int MessageBoxW(void* owner, std::u16string_view text, std::u16string_view caption, std::uint32_t type);

}  // namespace win

namespace qz {

using MessageBoxEntry =
    std::function<int(void* owner, std::u16string_view text, std::u16string_view caption, std::uint32_t type)>;

// Installs `entry` (empty: none) and returns the one it replaced.
MessageBoxEntry ReplaceMessageBoxEntry(MessageBoxEntry entry);

}  // namespace qz

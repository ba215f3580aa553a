/*
 * Fetches the plug-in's own strings in a given language through envhelpers. FindPluginString
 * copies a string into a caller buffer and SetPluginText puts one into a control. ReadSetupLangID
 * supplies the language these calls take.
 */
#include "plugin_strings.h"

#include <algorithm>
#include <string_view>

#include "envhelpers/envhelpers.h"
#include "platform/resources.h"

namespace drvui {

// The buffer is zeroed first, so it holds an empty string on a miss and already has its terminator
// after a hit. For example, a 4-unit buffer and the text Hello end as Hel.
std::int32_t FindPluginString(std::uint32_t id, char16_t* buffer, std::size_t length, std::uint16_t language) {
    if (buffer != nullptr && length > 0) {
        std::fill(buffer, buffer + length, u'\0');
    }
    char16_t text[envhelpers::kLangStringBufferSize] = {};
    if (envhelpers::FindLangString(qz::res::ThisModule(), id, language, text) != 0) {
        return kStringMissing;
    }
    if (buffer != nullptr && length > 0) {
        const std::u16string_view found(text);
        const std::size_t n = std::min(found.size(), length - 1);
        std::copy_n(found.data(), n, buffer);
    }
    return 0;
}

std::int32_t SetPluginText(ui::HWND control, std::uint32_t id, std::uint16_t language) {
    char16_t text[kPluginTextBuffer];
    const std::int32_t found = FindPluginString(id, text, kPluginTextBuffer, language);
    if (found < 0) {
        return found;
    }
    if (!ui::IsWindow(control)) {
        return kControlMissing;
    }
    ui::SetWindowTextW(control, text);
    return 0;
}

std::uint16_t ReadSetupLangID() { return envhelpers::GetViewerLanguage(); }

}  // namespace drvui

// Driver error messages: a negative code becomes a text of the plug-in's
// string table in the user's language, followed by the code, shown through
// the resident messenger (or a box of its own on systems before 6.0).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qz::res {
class Module;
}

namespace drvrender {

inline constexpr char16_t kDriverBoxCaption[] = u"QZK-8n";

// The message id of a negative code; 0 for 0 and positive codes.
std::uint32_t MessageIdFor(std::int32_t code);

// The LANGID of the texts, from "SetupLangID" (a 4-byte REG_DWORD) of the
// tools key; 1033 when it is missing or of another kind.
std::uint16_t GetMessageLanguage();

// The text for `id` in exactly `language` from `module`'s strings: at most
// 199 characters of the entry, and "(code)" appended when the text is
// shorter than 194 characters and the code is non-zero. False when the
// module has no such entry.
bool DriverErrorText(const qz::res::Module& module, std::uint32_t id, std::uint16_t language,
                     std::int32_t code, std::u16string& text);

// Shows the text (`module`'s, by default the plug-in's own): 0, or -100
// when there is no text for the id and language.
std::int32_t ShowDriverError(void* window, std::uint32_t id, std::uint16_t language, std::int32_t code);
std::int32_t ShowDriverError(const qz::res::Module& module, void* window, std::uint32_t id,
                             std::uint16_t language, std::int32_t code);

// Hands the text to the running messenger (ANSI, a type-1 record) and
// returns when it has answered; at once when none runs.
void PostMessengerMessage(std::u16string_view text);

// Reports a negative code to the user; nothing for 0 and positive codes.
void YMLog(std::int32_t code);

}  // namespace drvrender

// Installed driver packages of earlier installations: Windows\inf\oem*.inf
// files whose first line reads "; QZK-8n.inf".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace drvsetup {

// The longest word the first-line read takes; a longer one never matches.
inline constexpr std::size_t kMaxFirstWord = 1023;

// The word of the first line of `bytes` read with the format "; %s": the
// text (decoded by its byte-order mark: FF FE UTF-16LE, EF BB BF UTF-8,
// else the ANSI code page) must start with ';'; blanks after it are
// skipped; the word runs to the next blank or the end of the line. nullopt
// without a word or with one longer than kMaxFirstWord.
std::optional<std::u16string> FirstLineWord(std::string_view bytes);

// Each oem*.inf of the Windows directory's inf folder (folders skipped)
// whose first-line word is exactly "QZK-8n.inf" is uninstalled with
// DiUninstallDriverW. Nothing is reported.
void UninstallOldPackages();

}  // namespace drvsetup

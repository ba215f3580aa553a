// The product's settings key: DWORD values and the interface language.
#include <array>
#include <cstdint>

#include "envhelpers/envhelpers.h"
#include "platform/registry.h"

namespace {

constexpr std::uint16_t kEnglish = 1033;

// "SetupLangID" holds a primary language id or a full language id; both
// select the language of the texts. Spanish is the one whose table id
// (3082, modern sort) differs from the ids it is chosen by.
struct LanguageMapping {
    std::uint32_t primary;
    std::uint32_t full;
    std::uint16_t language;
};
constexpr std::array<LanguageMapping, 10> kLanguages = {{
    {4, 2052, 2052},   // Chinese, simplified
    {7, 1031, 1031},   // German
    {10, 1034, 3082},  // Spanish
    {12, 1036, 1036},  // French
    {16, 1040, 1040},  // Italian
    {17, 1041, 1041},  // Japanese
    {18, 1042, 1042},  // Korean
    {22, 1046, 1046},  // Portuguese, Brazil
    {25, 1049, 1049},  // Russian
    {31, 1055, 1055},  // Turkish
}};

std::uint32_t FromLittleEndian(const std::uint8_t (&bytes)[4]) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Opens the settings key the way every caller must: read-only, 32-bit view.
// Null when it cannot, with the registry's error in `*error` when given.
win::HKEY OpenToolsKey(std::u16string_view keyPath, std::uint32_t* error = nullptr) {
    win::HKEY key = nullptr;
    const std::uint32_t rc =
        win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, keyPath, 0, win::KEY_READ | win::KEY_WOW64_32KEY, &key);
    if (error != nullptr) *error = rc;
    return rc == win::ERROR_SUCCESS ? key : nullptr;
}

}  // namespace

namespace envhelpers {

std::uint32_t ReadToolsDword(std::u16string_view keyPath, std::u16string_view valueName) {
    win::HKEY key = OpenToolsKey(keyPath);
    if (key == nullptr) return 0;
    std::uint8_t bytes[4] = {};
    std::uint32_t size = sizeof bytes;
    // A longer value fails with ERROR_MORE_DATA, a shorter one reports its
    // size: either way it is not 4 bytes and reads as 0. The type is not
    // looked at.
    const std::uint32_t rc = win::RegQueryValueEx(key, valueName, nullptr, bytes, &size);
    win::RegCloseKey(key);
    return rc == win::ERROR_SUCCESS && size == sizeof bytes ? FromLittleEndian(bytes) : 0;
}

std::uint16_t GetViewerLanguage() { return GetViewerLanguage(nullptr); }

std::uint16_t GetViewerLanguage(std::uint32_t* unreadable) {
    std::uint32_t error = 0;
    win::HKEY key = OpenToolsKey(kToolsKeyPath, &error);
    if (unreadable != nullptr) *unreadable = error == win::ERROR_FILE_NOT_FOUND ? 0 : error;
    if (key == nullptr) return kEnglish;
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    std::uint8_t bytes[4] = {};
    bool found = win::RegQueryValueEx(key, kSetupLangIdValue, &type, nullptr, &size) ==
                     win::ERROR_SUCCESS &&
                 type == win::REG_DWORD && size == sizeof bytes;
    if (found) {
        found = win::RegQueryValueEx(key, kSetupLangIdValue, &type, bytes, &size) ==
                    win::ERROR_SUCCESS &&
                type == win::REG_DWORD && size == sizeof bytes;
    }
    win::RegCloseKey(key);
    if (!found) return kEnglish;
    const std::uint32_t value = FromLittleEndian(bytes);
    for (const LanguageMapping& m : kLanguages) {
        if (value == m.primary || value == m.full) return m.language;
    }
    return kEnglish;
}

}  // namespace envhelpers

#include "messages.h"

#include <algorithm>
#include <array>

#include "envhelpers/envhelpers.h"
#include "messenger/protocol.h"
#include "platform/messagebox.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

namespace drvrender {
namespace {

constexpr std::uint16_t kEnglish = 1033;
constexpr std::size_t kMaxText = 199;       // characters of the entry kept
constexpr std::size_t kCodeRoomBelow = 194; // a shorter text gets the code

constexpr std::int32_t kMissingFiles[] = {-5,   -63,  -64,  -65,  -71,  -84,  -85,  -86,  -102,
                                          -103, -104, -501, -502, -503, -521, -522, -712};
constexpr std::int32_t kDisconnected[] = {-410, -412, -415, -416, -419, -421, -423, -427, -428,
                                          -429, -437, -440, -444, -451, -452, -457, -462, -482,
                                          -484, -488, -493};

template <std::size_t N>
bool In(const std::int32_t (&codes)[N], std::int32_t code) {
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

}  // namespace

std::uint32_t MessageIdFor(std::int32_t code) {
    if (code >= 0) return 0;
    if (In(kMissingFiles, code)) return 200;
    if (code == -4 || code == -492) return 201;
    if (code == -422) return 202;
    if (In(kDisconnected, code) || (code <= -470 && code >= -480)) return 203;
    if (code == -401) return 204;
    if (code == -496) return 206;
    return 205;
}

std::uint16_t GetMessageLanguage() {
    win::HKEY key = nullptr;
    if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, envhelpers::kToolsKeyPath, 0,
                          win::KEY_READ | win::KEY_WOW64_32KEY, &key) != win::ERROR_SUCCESS)
        return kEnglish;
    std::uint32_t type = 0;
    std::uint8_t bytes[4] = {};
    std::uint32_t size = sizeof bytes;
    const bool found =
        win::RegQueryValueEx(key, envhelpers::kSetupLangIdValue, &type, bytes, &size) == win::ERROR_SUCCESS &&
        type == win::REG_DWORD && size == sizeof bytes;
    win::RegCloseKey(key);
    if (!found) return kEnglish;
    const std::uint32_t value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    switch (value) {
        case 4: case 2052: return 2052;
        case 7: case 1031: return 1031;
        case 10: case 1034: return 3082;
        case 12: case 1036: return 1036;
        case 16: case 1040: return 1040;
        case 17: case 1041: return 1041;
        default: return kEnglish;
    }
}

bool DriverErrorText(const qz::res::Module& module, std::uint32_t id, std::uint16_t language,
                     std::int32_t code, std::u16string& text) {
    char16_t buffer[envhelpers::kLangStringBufferSize] = {};
    if (envhelpers::FindLangString(module, id, language, buffer) != 0) return false;
    text.assign(buffer, std::min(std::char_traits<char16_t>::length(buffer), kMaxText));
    if (code != 0 && text.size() < kCodeRoomBelow) text += u"(" + qz::Utf8ToUtf16(std::to_string(code)) + u")";
    return true;
}

std::int32_t ShowDriverError(const qz::res::Module& module, void* window, std::uint32_t id,
                             std::uint16_t language, std::int32_t code) {
    std::u16string text;
    if (!DriverErrorText(module, id, language, code, text)) return envhelpers::kLangStringMissing;
    win::OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof version;
    const win::RtlGetVersionFn getVersion = win::LookupRtlGetVersion();
    const bool before6 = getVersion != nullptr && getVersion(&version) == win::STATUS_SUCCESS &&
                         version.dwMajorVersion < 6;
    if (before6)
        win::MessageBoxW(window, text, kDriverBoxCaption, win::MB_SYSTEMMODAL | win::MB_ICONERROR);
    else
        PostMessengerMessage(text);
    return 0;
}

std::int32_t ShowDriverError(void* window, std::uint32_t id, std::uint16_t language, std::int32_t code) {
    return ShowDriverError(qz::res::ThisModule(), window, id, language, code);
}

void PostMessengerMessage(std::u16string_view text) {
    qz::messenger::SendToMessenger(qz::messenger::MakeErrorRecord(qz::Utf16ToAnsi(text)));
}

void YMLog(std::int32_t code) {
    const std::uint16_t language = GetMessageLanguage();
    if (code >= 0) return;
    ShowDriverError(nullptr, MessageIdFor(code), language, code);
}

}  // namespace drvrender

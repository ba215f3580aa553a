#include <ctime>

#include "maintenance/procedure_texts.h"

namespace maintenance {
namespace {

constexpr std::size_t kSerialHead = 8;  // characters of the serial looked at
constexpr std::size_t kSerialPart = 4;  // of which the last ones are used

bool KeepsInName(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'-';
}

std::u16string Ascii(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

}  // namespace

std::u16string EnsureTrailingBackslash(std::u16string_view folder) {
    std::u16string out(folder);
    if (out.empty() || (out.back() != u'/' && out.back() != u'\\')) out.push_back(u'/');
    return out;
}

std::u16string MakeLogFileName(std::u16string_view folder, std::u16string_view serial, std::int64_t utcSeconds) {
    const std::u16string_view head = serial.substr(0, kSerialHead);
    std::u16string part(head.size() > kSerialPart ? head.substr(head.size() - kSerialPart) : head);
    for (char16_t& c : part) {
        if (!KeepsInName(c)) c = u'_';
    }

    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%y%m%d_%H%M", &utc);

    return EnsureTrailingBackslash(folder) + u"QZK-8n_xxxx" + part + u"_" + Ascii(stamp) + u".log";
}

}  // namespace maintenance

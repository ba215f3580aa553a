// GUID text form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#include <array>

#include "platform/com.h"

namespace qz::com {

namespace {

constexpr std::size_t kTextLength = 38;
// Where each of the 16 bytes' two digits start, in the order Data1 (4 bytes,
// most significant first), Data2, Data3, Data4[0..7].
constexpr std::array<int, 16> kDigitAt = {1, 3, 5, 7, 10, 12, 15, 17,
                                          20, 22, 25, 27, 29, 31, 33, 35};

template <typename Char>
std::basic_string<Char> Format(const win::GUID& g) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::array<std::uint8_t, 16> bytes{
        static_cast<std::uint8_t>(g.Data1 >> 24), static_cast<std::uint8_t>(g.Data1 >> 16),
        static_cast<std::uint8_t>(g.Data1 >> 8),  static_cast<std::uint8_t>(g.Data1),
        static_cast<std::uint8_t>(g.Data2 >> 8),  static_cast<std::uint8_t>(g.Data2),
        static_cast<std::uint8_t>(g.Data3 >> 8),  static_cast<std::uint8_t>(g.Data3)};
    for (int i = 0; i < 8; ++i) bytes[8 + i] = g.Data4[i];
    std::basic_string<Char> text(kTextLength, Char('-'));
    text.front() = Char('{');
    text.back() = Char('}');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text[kDigitAt[i]] = Char(kHex[bytes[i] >> 4]);
        text[kDigitAt[i] + 1] = Char(kHex[bytes[i] & 0xF]);
    }
    return text;
}

int HexValue(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    return -1;
}

template <typename Char>
std::optional<win::GUID> Parse(std::basic_string_view<Char> text) {
    if (text.size() != kTextLength || text.front() != Char('{') || text.back() != Char('}'))
        return std::nullopt;
    for (std::size_t at : {9u, 14u, 19u, 24u})
        if (text[at] != Char('-')) return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        int high = HexValue(static_cast<char32_t>(text[kDigitAt[i]]));
        int low = HexValue(static_cast<char32_t>(text[kDigitAt[i] + 1]));
        if (high < 0 || low < 0) return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    win::GUID g{};
    g.Data1 = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
              std::uint32_t{bytes[2]} << 8 | bytes[3];
    g.Data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
    g.Data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
    return g;
}

}  // namespace

std::string GuidToString(const win::GUID& guid) { return Format<char>(guid); }
std::u16string GuidToString16(const win::GUID& guid) { return Format<char16_t>(guid); }

std::optional<win::GUID> ParseGuid(std::string_view text) { return Parse<char>(text); }
std::optional<win::GUID> ParseGuid(std::u16string_view text) { return Parse<char16_t>(text); }

}  // namespace qz::com

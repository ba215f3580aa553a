#include "maintenance/procedure_texts.h"

namespace maintenance {
namespace {

constexpr std::size_t kSerialLength = 7;

// Full-width ASCII forms sit 0xFEE0 above the characters they stand for.
constexpr char16_t kFullWidthFirst = 0xFF01;
constexpr char16_t kFullWidthLast = 0xFF5E;
constexpr char16_t kFullWidthShift = 0xFEE0;
constexpr char16_t kIdeographicSpace = 0x3000;
constexpr char16_t kNoBreakSpace = 0x00A0;

bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r') || c == kNoBreakSpace; }
bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

std::u16string NormaliseHeadSerial(std::u16string_view text) {
    if (text.size() >= kSerialMapLimit) return std::u16string(text);
    std::u16string mapped(text);
    for (char16_t& c : mapped) {
        if (c >= kFullWidthFirst && c <= kFullWidthLast) {
            c = static_cast<char16_t>(c - kFullWidthShift);
        } else if (c == kIdeographicSpace) {
            c = u' ';
        }
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - (u'a' - u'A'));
    }
    std::size_t first = 0;
    std::size_t end = mapped.size();
    while (first < end && IsBlank(mapped[first])) ++first;
    while (end > first && IsBlank(mapped[end - 1])) --end;
    return mapped.substr(first, end - first);
}

bool IsHeadSerialFor(std::u16string_view serial, bool whiteHead) {
    if (serial.size() != kSerialLength) return false;
    if (serial.substr(0, 2) != (whiteHead ? u"6W" : u"6C")) return false;
    if (!IsAsciiLetter(serial[2])) return false;
    for (std::size_t i = 3; i < kSerialLength; ++i) {
        if (!IsAsciiDigit(serial[i])) return false;
    }
    return true;
}

}  // namespace maintenance

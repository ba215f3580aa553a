// UTF-8 / UTF-16 / Windows-1252 conversion and locale-free case folding.
#include "platform/text.h"

#include <array>
#include <cstdint>

namespace qz {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    cp -= 0x10000;  // 20 bits: the high ten go to the lead, the low ten to the trail
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Windows-1252 bytes 0x80..0x9F. The rest of the page is Latin-1: byte b is
// U+00b. The five bytes 1252 leaves undefined map to the C1 control of the
// same value.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// The 1252 byte of one BMP character, or '?' when the page has none.
char ToAnsi(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (std::size_t i = 0; i < kCp1252High.size(); ++i) {
        if (kCp1252High[i] == c) return static_cast<char>(0x80 + i);
    }
    return '?';
}

// Case pairs laid out alternately (capital, small, capital, ...): the small
// letter is the one whose parity differs from the capital at `first`.
char16_t UpperOfPair(char16_t c, char16_t first) {
    return ((c - first) & 1) ? static_cast<char16_t>(c - 1) : c;
}

char16_t UpperLatinExtendedA(char16_t c) {  // U+0100..U+017F
    // U+0130/0131 (dotted capital I, dotless small i), U+0138 (kra), U+0149
    // (n preceded by apostrophe) and U+017F (long s) have no single-unit
    // capital outside ASCII; they stay.
    if (c <= 0x012F) return UpperOfPair(c, 0x0100);
    if (c >= 0x0132 && c <= 0x0137) return UpperOfPair(c, 0x0132);
    if (c >= 0x0139 && c <= 0x0148) return UpperOfPair(c, 0x0139);
    if (c >= 0x014A && c <= 0x0177) return UpperOfPair(c, 0x014A);
    if (c >= 0x0179 && c <= 0x017E) return UpperOfPair(c, 0x0179);
    return c;
}

char16_t UpperGreek(char16_t c) {  // U+0370..U+03FF
    switch (c) {
        case 0x0371: case 0x0373: case 0x0377: return c - 1;
        case 0x037B: case 0x037C: case 0x037D: return c + 0x82;  // reversed lunate sigmas
        case 0x03AC: return 0x0386;  // alpha with tonos
        case 0x03C2: return 0x03A3;  // final sigma
        case 0x03CC: return 0x038C;  // omicron with tonos
        case 0x03D0: return 0x0392;  // curled beta
        case 0x03D1: return 0x0398;  // script theta
        case 0x03D5: return 0x03A6;  // phi symbol
        case 0x03D6: return 0x03A0;  // pi symbol
        case 0x03D7: return 0x03CF;  // kai
        case 0x03F0: return 0x039A;  // kappa symbol
        case 0x03F1: return 0x03A1;  // rho symbol
        case 0x03F2: return 0x03F9;  // lunate sigma
        case 0x03F3: return 0x037F;  // yot
        case 0x03F5: return 0x0395;  // lunate epsilon
        case 0x03F8: return 0x03F7;  // sho
        case 0x03FB: return 0x03FA;  // san
        default: break;
    }
    if (c >= 0x03AD && c <= 0x03AF) return c - 0x25;  // epsilon, eta, iota with tonos
    if (c >= 0x03B1 && c <= 0x03CB) return c - 0x20;  // alpha..upsilon with dialytika
    if (c >= 0x03CD && c <= 0x03CE) return c - 0x3F;  // upsilon, omega with tonos
    if (c >= 0x03D8 && c <= 0x03EF) return UpperOfPair(c, 0x03D8);
    return c;
}

char16_t UpperCyrillic(char16_t c) {  // U+0400..U+04FF
    if (c >= 0x0430 && c <= 0x044F) return c - 0x20;  // а..я
    if (c >= 0x0450 && c <= 0x045F) return c - 0x50;  // ѐ..џ
    if (c >= 0x0460 && c <= 0x0481) return UpperOfPair(c, 0x0460);
    if (c >= 0x048A && c <= 0x04BF) return UpperOfPair(c, 0x048A);
    if (c >= 0x04C1 && c <= 0x04CE) return UpperOfPair(c, 0x04C1);
    if (c == 0x04CF) return 0x04C0;  // palochka
    if (c >= 0x04D0 && c <= 0x04FF) return UpperOfPair(c, 0x04D0);
    return c;
}

// Bytes of a multi-byte UTF-8 sequence: how many continuation bytes follow
// the lead, and the range its first continuation byte must lie in (narrower
// than 80..BF where that rules out overlong forms, surrogates and values past
// U+10FFFF).
struct Utf8Lead {
    int continuation;
    std::uint8_t secondMin;
    std::uint8_t secondMax;
};

bool DecodeLead(std::uint8_t b, Utf8Lead& lead) {
    if (b >= 0xC2 && b <= 0xDF) lead = {1, 0x80, 0xBF};
    else if (b == 0xE0) lead = {2, 0xA0, 0xBF};
    else if (b == 0xED) lead = {2, 0x80, 0x9F};
    else if (b >= 0xE1 && b <= 0xEF) lead = {2, 0x80, 0xBF};
    else if (b == 0xF0) lead = {3, 0x90, 0xBF};
    else if (b >= 0xF1 && b <= 0xF3) lead = {3, 0x80, 0xBF};
    else if (b == 0xF4) lead = {3, 0x80, 0x8F};
    else return false;
    return true;
}

}  // namespace

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        Utf8Lead lead{};
        if (!DecodeLead(b, lead) || text.size() - i <= static_cast<std::size_t>(lead.continuation)) return false;
        for (int k = 1; k <= lead.continuation; ++k) {
            const auto c = static_cast<std::uint8_t>(text[i + k]);
            if (c < (k == 1 ? lead.secondMin : 0x80) || c > (k == 1 ? lead.secondMax : 0xBF)) return false;
        }
        i += static_cast<std::size_t>(lead.continuation) + 1;
    }
    return true;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<std::uint8_t>(utf8[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        Utf8Lead lead{};
        if (!DecodeLead(b, lead)) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // The lead's payload bits: 5, 4 or 3 of them for 1, 2 or 3 followers.
        char32_t cp = b & (0x3F >> lead.continuation);
        std::size_t next = i + 1;
        bool complete = true;
        for (int k = 0; k < lead.continuation; ++k, ++next) {
            const std::uint8_t lo = k == 0 ? lead.secondMin : 0x80;
            const std::uint8_t hi = k == 0 ? lead.secondMax : 0xBF;
            if (next >= utf8.size()) {
                complete = false;
                break;
            }
            const auto c = static_cast<std::uint8_t>(utf8[next]);
            if (c < lo || c > hi) {
                complete = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        // An ill-formed sequence is replaced as a whole up to (not including)
        // the byte that broke it, which then starts anew.
        if (complete) AppendUtf16(out, cp);
        else out.push_back(kReplacement);
        i = next;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (IsHighSurrogate(c) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string AnsiToUtf16(std::string_view ansi) {
    std::u16string out;
    out.reserve(ansi.size());
    for (char ch : ansi) {
        const auto b = static_cast<std::uint8_t>(ch);
        out.push_back(b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : char16_t{b});
    }
    return out;
}

std::string Utf16ToAnsi(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t c = utf16[i];
        if (IsHighSurrogate(c) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
            ++i;  // a character beyond the BMP: one '?' for the pair
            out.push_back('?');
        } else {
            out.push_back(ToAnsi(c));
        }
    }
    return out;
}

char16_t UpperCase(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    if (c < 0x100) {
        if (c == 0x00B5) return 0x039C;  // micro sign: Greek capital mu
        if (c == 0x00FF) return 0x0178;  // y with diaeresis
        if (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7) return c - 0x20;  // not the division sign
        return c;
    }
    if (c < 0x0180) return UpperLatinExtendedA(c);
    if (c >= 0x0370 && c < 0x0400) return UpperGreek(c);
    if (c >= 0x0400 && c < 0x0500) return UpperCyrillic(c);
    return c;
}

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t ua = UpperCase(a[i]);
        const char16_t ub = UpperCase(b[i]);
        if (ua != ub) return ua < ub ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

}  // namespace qz

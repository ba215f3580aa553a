#include "printf_conversions.h"

#include <array>

namespace qzrc {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Longest first, so "hh" wins over "h" and "I64" over "I".
constexpr std::array<std::u16string_view, 13> kLengthModifiers = {
    u"I64", u"I32", u"hh", u"ll", u"h", u"l", u"L", u"j", u"z", u"t", u"q", u"w", u"I"};

std::string KindOf(char16_t conversion) {
    switch (conversion) {
        case u'd': case u'i':
            return "d";
        case u'u': case u'o': case u'x': case u'X':
            return "u";
        case u'f': case u'F': case u'e': case u'E': case u'g': case u'G': case u'a': case u'A':
            return "f";
        case u'c': case u'C': case u's': case u'S': case u'p': case u'n': case u'%':
            return std::string(1, static_cast<char>(conversion));
        default:
            return {};
    }
}

// The conversion characters are ASCII; anything else in a spelling is shown
// as '?' (it only appears in messages).
std::string Narrow(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) {
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

}  // namespace

std::vector<PrintfConversion> PrintfConversions(std::u16string_view text) {
    std::vector<PrintfConversion> conversions;
    std::size_t pos = 0;
    while ((pos = text.find(u'%', pos)) != std::u16string_view::npos) {
        const std::size_t start = pos++;
        auto starArgument = [&] {
            conversions.push_back({"*", "*"});
            ++pos;
        };
        while (pos < text.size() && std::u16string_view(u"-+ #0'").find(text[pos]) != std::u16string_view::npos) {
            ++pos;
        }
        if (pos < text.size() && text[pos] == u'*') {
            starArgument();
        }
        while (pos < text.size() && IsDigit(text[pos])) {
            ++pos;
        }
        if (pos < text.size() && text[pos] == u'.') {
            ++pos;
            if (pos < text.size() && text[pos] == u'*') {
                starArgument();
            }
            while (pos < text.size() && IsDigit(text[pos])) {
                ++pos;
            }
        }
        std::string length;
        for (const auto modifier : kLengthModifiers) {
            if (text.substr(pos).starts_with(modifier)) {
                length = Narrow(modifier);
                pos += modifier.size();
                break;
            }
        }
        std::string kind = pos < text.size() ? KindOf(text[pos]) : std::string();
        if (kind.empty()) {
            kind = "?";
        } else {
            kind.insert(0, length);
            ++pos;
        }
        conversions.push_back({Narrow(text.substr(start, pos - start)), kind});
    }
    return conversions;
}

}  // namespace qzrc

#include "maintenance/timetext.h"

#include <algorithm>
#include <cstdio>

namespace maintenance {
namespace {

constexpr bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The value of a run of digits, saturated at 100: every caller only asks
// whether it is above 23 or 59, so 100 stands for "too large" and no run is
// too long to read.
int SaturatedValue(std::u16string_view digits) {
    int value = 0;
    for (char16_t c : digits) {
        value = std::min(value * 10 + (c - u'0'), 100);
    }
    return value;
}

int FromParts(int hour, int minute) {
    if (hour > 23 || minute > 59) return kTimeOutOfRange;
    return hour * 256 + minute;
}

}  // namespace

int ParseTimeText(std::u16string_view text) {
    if (text.empty()) return kTimeEmpty;
    if (!std::all_of(text.begin(), text.end(), [](char16_t c) { return IsDigit(c) || c == u':'; })) {
        return kTimeBadCharacter;
    }
    const std::size_t colon = text.find(u':');
    if (colon == std::u16string_view::npos) {
        // n mod 10000 needs only the last four digits.
        const std::u16string_view last = text.substr(text.size() > 4 ? text.size() - 4 : 0);
        int n = 0;
        for (char16_t c : last) n = n * 10 + (c - u'0');
        return FromParts(n / 100, n % 100);
    }
    if (text.find(u':', colon + 1) != std::u16string_view::npos) return kTimeBadFields;
    return FromParts(SaturatedValue(text.substr(0, colon)), SaturatedValue(text.substr(colon + 1)));
}

std::u16string FormatTimeText(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", value / 256, value % 256);
    return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

bool IsCirculationGapValid(int a, int b) {
    const int first = (a / 256) * 60 + a % 256;
    int second = (b / 256) * 60 + b % 256;
    if (second < first) second += 24 * 60;
    const int gap = second - first;
    return gap >= 60 && gap <= 360;
}

CirculationTimes CollectCirculationTimes(const std::array<std::u16string, kCirculationFields>& fields,
                                         int checkedOption) {
    CirculationTimes out;
    out.longTime = u"*";
    for (int k = 0; k < kCirculationFields; ++k) {
        if (!fields[k].empty()) out.times.push_back(fields[k]);
        if (k == checkedOption) out.longTime = fields[k];
    }
    std::sort(out.times.begin(), out.times.end());
    out.times.erase(std::unique(out.times.begin(), out.times.end()), out.times.end());
    return out;
}

}  // namespace maintenance

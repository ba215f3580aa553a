// What the circulation and humidification pages do alike with a time edit.
#include <ctime>

#include "maintenance/pages/schedules.h"
#include "maintenance/strings.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "wizardkit/wizardkit.h"

namespace servicetool {

// Only kTimeOutOfRange shows a warning; any other negative value from ParseTimeText also empties
// the text, but silently.
bool FormatTimeEdit(std::u16string& text) {
    const int value = maintenance::ParseTimeText(text);
    if (value == maintenance::kTimeOutOfRange) wizardkit::ShowWarning(IDS_TIME_OUT_OF_RANGE, 0);
    if (value < 0) {
        text.clear();
        return false;
    }
    text = maintenance::FormatTimeText(value);
    return true;
}

// For example, "08:00" passes with length 5 and colon set, and "0800" with length 4 and no colon.
bool IsTimeCharacters(std::u16string_view text, std::size_t length, bool colon) {
    if (text.size() != length) return false;
    for (char16_t c : text) {
        if ((c < u'0' || c > u'9') && !(colon && c == u':')) return false;
    }
    return true;
}

// The 16-byte buffer holds the five characters that "%H:%M" produces, with room to spare.
std::u16string LocalClockText() {
    const std::tm now = qz::CurrentClock().local_time();
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%H:%M", &now);
    return qz::Utf8ToUtf16(buffer);
}

}  // namespace servicetool

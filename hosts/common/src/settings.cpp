/*
 * Builds Settings from a key = value text and checks job and print records against the key table's
 * ranges. Settings holds the job record, the print record and the host options. Each SettingsKey
 * names a record, a byte offset into it, a type and a range; FieldOf and RecordsRangeFault reach
 * fields through that offset. SetValue sends host keys to SetHost, text keys to SetText, floats to
 * their own parse, and every other type through a ranged integer parse to its width. ParseSettings
 * writes only the keys the text names, stops at the first faulty line, and uses settings.lines to
 * reject a repeated key.
 */
#include "hostcommon/settings.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

#include "drvrender/jobrecords.h"
#include "envhelpers/envhelpers.h"
#include "hostcommon/settings_keys.h"
#include "hostcommon/value_parse.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

namespace hostcommon {
namespace {

constexpr std::string_view kWhitespace = " \t\r\n\v\f";

std::string_view Trim(std::string_view s) {
    const std::size_t first = s.find_first_not_of(kWhitespace);
    if (first == std::string_view::npos) return {};
    // "  a b \n" gives "a b"; all-whitespace input gives an empty view.
    return s.substr(first, s.find_last_not_of(kWhitespace) - first + 1);
}

// Messages longer than 255 characters are cut; only short messages are formatted here.
std::string Format(const char* format, auto... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

std::string Quoted(std::string_view v) { return "'" + std::string(v) + "'"; }

// Any record other than kJob maps to print. Host keys are routed to SetHost or skipped before this
// is reached.
void* FieldOf(Settings& s, const SettingsKey& key) {
    std::uint8_t* base = key.record == Record::kJob ? reinterpret_cast<std::uint8_t*>(&s.job)
                                                    : reinterpret_cast<std::uint8_t*>(&s.print);
    return base + key.offset;
}

// An integer value for `key` within its range: "" or the message, which
// names the value, the key and the range.
std::string ParseRangedInteger(const SettingsKey& key, std::string_view value, std::int64_t& out) {
    // A number too large to parse and one outside the key's range share one message: with range 0
    // to 10, "12" gives "12 does not fit" plus the key and range.
    const NumberStatus status = ParseInteger(value, out);
    if (status == NumberStatus::kNotNumber) return Quoted(value) + " is not a number";
    if (status == NumberStatus::kOutOfRange || out < key.low || out > key.high) {
        return std::string(value) + " does not fit " + std::string(key.name) + " (" + RangeText(key) + ")";
    }
    return {};
}

std::string SetText(Settings& s, const SettingsKey& key, std::string_view value) {
    std::string text;
    if (!UnquoteText(value, text)) return Quoted(value) + " is not a well-formed quoted text";
    if (key.type == KeyType::kAnsiText) {
        std::string ansi;
        char32_t missing = 0;
        // `missing` receives the code point with no Windows-1252 byte, shown as U+XXXX.
        if (!ToWindows1252(text, ansi, missing)) {
            return std::string(key.name) +
                   Format(": U+%04" PRIX32 " is not in Windows-1252", static_cast<std::uint32_t>(missing));
        }
        text = std::move(ansi);
    }
    // key.size counts the terminating NUL, so a 32-byte field holds 31 bytes of text.
    if (text.size() > key.size - 1) {
        return std::string(key.name) + Format(" holds at most %zu bytes", key.size - 1);
    }
    // The field is NUL-terminated and zero-filled after the text.
    char* field = static_cast<char*>(FieldOf(s, key));
    // Clearing the whole field first removes the tail of a longer earlier value.
    std::memset(field, 0, key.size);
    std::memcpy(field, text.data(), text.size());
    return {};
}

std::string SetHost(Settings& s, const SettingsKey& key, std::string_view value) {
    std::int64_t n = 0;
    switch (key.type) {
    case KeyType::kBandHeight:
    case KeyType::kBlankBands:
        if (std::string e = ParseRangedInteger(key, value, n); !e.empty()) return e;
        if (key.type == KeyType::kBandHeight) {
            s.host.bandHeight = static_cast<std::int32_t>(n);
        } else {
            // Any nonzero value within the key's range turns blank bands on.
            s.host.blankBands = n != 0;
        }
        return {};
    case KeyType::kHostInt32: {
        if (std::string e = ParseRangedInteger(key, value, n); !e.empty()) return e;
        const auto v = static_cast<std::int32_t>(n);
        // Here the offset is into s.host, unlike the job and print offsets FieldOf uses.
        std::memcpy(reinterpret_cast<std::uint8_t*>(&s.host) + key.offset, &v, sizeof v);
        return {};
    }
    case KeyType::kEntry:
        if (value == "rgb") {
            s.host.entry = Entry::kRgb;
        } else if (value == "rgba") {
            s.host.entry = Entry::kRgba;
        } else {
            return Quoted(value) + " is not rgb or rgba";
        }
        return {};
    case KeyType::kBackground: {
        std::array<std::uint8_t, 3> colour{};
        std::string_view rest = value;
        for (std::size_t i = 0; i < colour.size(); ++i) {
            const std::size_t comma = rest.find(',');
            // Requires a comma after the first two parts and none after the last: "1,2" fails at
            // the second part and "1,2,3,4" fails at the third.
            if ((comma == std::string_view::npos) != (i == colour.size() - 1)) {
                return Quoted(value) + " is not three numbers r,g,b";
            }
            const std::string_view part = Trim(rest.substr(0, comma));
            // Parsed twice so a non-number and an out-of-range number get different messages.
            if (ParseInteger(part, n) == NumberStatus::kNotNumber) {
                return Quoted(part) + " is not a number";
            }
            if (ParseInteger(part, n) == NumberStatus::kOutOfRange || n < 0 || n > 255) {
                return std::string(part) + " does not fit " + std::string(key.name) + " (0 to 255)";
            }
            colour[i] = static_cast<std::uint8_t>(n);
            // After the last part, rest is left as it is.
            if (comma != std::string_view::npos) rest.remove_prefix(comma + 1);
        }
        s.host.background = colour;
        return {};
    }
    default:
        return "?";
    }
}

// Sets `key` from `value`: "" or the message.
std::string SetValue(Settings& s, const SettingsKey& key, std::string_view value) {
    // Host keys go first because FieldOf only knows the job and print records.
    if (key.record == Record::kHost) return SetHost(s, key, value);
    void* field = FieldOf(s, key);
    std::int64_t n = 0;
    switch (key.type) {
    case KeyType::kAnsiText:
    case KeyType::kBytes:
        return SetText(s, key, value);
    case KeyType::kFloat: {
        float f = 0;
        const NumberStatus status = ParseFloat(value, f);
        if (status == NumberStatus::kNotNumber) return Quoted(value) + " is not a number";
        if (status == NumberStatus::kOutOfRange || f < static_cast<float>(key.low) ||
            f > static_cast<float>(key.high)) {
            return std::string(value) + " does not fit " + std::string(key.name) + " (" + RangeText(key) + ")";
        }
        std::memcpy(field, &f, sizeof f);
        return {};
    }
    default:
        break;
    }
    // Every remaining type is an integer, checked against key.low and key.high before it is
    // narrowed to the field's width below.
    if (std::string e = ParseRangedInteger(key, value, n); !e.empty()) return e;
    switch (key.type) {
    case KeyType::kUint8: {
        const auto v = static_cast<std::uint8_t>(n);
        std::memcpy(field, &v, sizeof v);
        break;
    }
    case KeyType::kUint16: {
        const auto v = static_cast<std::uint16_t>(n);
        std::memcpy(field, &v, sizeof v);
        break;
    }
    case KeyType::kUint32: {
        const auto v = static_cast<std::uint32_t>(n);
        std::memcpy(field, &v, sizeof v);
        break;
    }
    // Any other integer type is stored as a signed 32-bit value.
    default: {
        const auto v = static_cast<std::int32_t>(n);
        std::memcpy(field, &v, sizeof v);
        break;
    }
    }
    return {};
}

// memcpy reads a field at any offset, whatever its alignment.
template <typename T>
T Load(const std::uint8_t* field) {
    T value;
    std::memcpy(&value, field, sizeof value);
    return value;
}

}  // namespace

std::string RecordsRangeFault(const YMJobParam& job, const YMPrintParam& print) {
    for (const SettingsKey& key : SettingsKeys()) {
        // Host options and keys without a numeric range are not part of the records check.
        if (key.record == Record::kHost || !IsRangedNumber(key)) continue;
        const auto* field = (key.record == Record::kJob ? reinterpret_cast<const std::uint8_t*>(&job)
                                                        : reinterpret_cast<const std::uint8_t*>(&print)) +
                            key.offset;
        std::string value;
        bool inRange = true;
        if (key.type == KeyType::kFloat) {
            const float f = Load<float>(field);
            // Not in range also when it is no number.
            inRange = f >= static_cast<float>(key.low) && f <= static_cast<float>(key.high);
            value = Format("%g", static_cast<double>(f));
        } else {
            std::int64_t n = 0;
            switch (key.type) {
            case KeyType::kUint8: n = Load<std::uint8_t>(field); break;
            case KeyType::kUint16: n = Load<std::uint16_t>(field); break;
            case KeyType::kUint32: n = Load<std::uint32_t>(field); break;
            default: n = Load<std::int32_t>(field); break;
            }
            inRange = n >= key.low && n <= key.high;
            value = std::to_string(n);
        }
        // Only the first field out of range, in key-table order, is reported.
        if (!inRange) return value + " does not fit " + std::string(key.name) + " (" + RangeText(key) + ")";
    }
    return {};
}

Settings DefaultSettings(std::string_view imageFileName) {
    Settings s;
    YMJobParam& job = s.job;
    YMPrintParam& print = s.print;
    // The fixed values the driver writes.
    drvrender::FixedJobValues(job);
    drvrender::FixedPrintValues(print);
    // qzraster's own.
    job.copies = 1;
    // 8400 for 14 inches and 9600 for 16 inches are both 600 units an inch.
    job.platen.width = 8400;   // 14 inches
    job.platen.height = 9600;  // 16 inches
    print.resolution = {3, 3};
    print.outputTarget = 1;
    print.white.inkSetCode = 3;
    print.white.passMode = 2;

    const std::string ansi = qz::Utf16ToAnsi(qz::Utf8ToUtf16(imageFileName));
    // At most one byte fewer than the field holds is copied, so a longer name is cut.
    std::memcpy(job.jobName, ansi.data(), std::min(ansi.size(), sizeof job.jobName - 1));

    print.hostInfo.hostVersion = envhelpers::GetFileVersionPacked(qz::ProgramFileName());
    print.hostInfo.pcInfo = envhelpers::MakePcInfo();
    return s;
}

bool ParseSettings(std::string_view text, Settings& settings, std::string& error) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    // A UTF-8 byte-order mark is skipped only at the very start.
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    int number = 0;
    while (!text.empty()) {
        // Blank and comment lines are counted too, so a message names the line as it appears in
        // the file.
        ++number;
        const std::size_t nl = text.find('\n');
        const std::string_view line = Trim(text.substr(0, nl));
        // A last line without a newline is consumed whole.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (line.empty() || line[0] == '#') continue;

        const auto fail = [&](const std::string& message) {
            error = std::to_string(number) + ": " + message;
            return false;
        };
        const std::size_t eq = line.find('=');
        const std::string_view name = Trim(line.substr(0, eq));
        // "= 5" fails for its empty name; an empty value is passed on to the key's own parse.
        if (eq == std::string_view::npos || name.empty()) return fail("expected key = value");
        const std::string_view value = Trim(line.substr(eq + 1));
        const SettingsKey* key = FindKey(name);
        if (!key) return fail("unknown key " + Quoted(name));
        // The repeat check comes before any write, so the first value stays and the message points
        // to its line.
        if (const auto it = settings.lines.find(name); it != settings.lines.end()) {
            return fail(Quoted(name) + " given twice (first on line " + std::to_string(it->second) + ")");
        }
        if (std::string message = SetValue(settings, *key, value); !message.empty()) {
            return fail(message);
        }
        // A key is recorded only once its value has been set.
        settings.lines.emplace(std::string(name), number);
    }
    return true;
}

}  // namespace hostcommon

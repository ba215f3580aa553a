// The schedule documents the printer library returns, read into the tables
// the schedule pages show.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "maintenance/readers.h"

namespace maintenance {
namespace {

// The number the leading decimal digits of `text` spell; none without a
// digit first. Values past a million are not times or days and stop there.
std::optional<int> LeadingNumber(std::string_view text) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') break;
        if (value < 1000000) value = value * 10 + (c - '0');
    }
    return value;
}

// "HH:MM": the hours from the first two characters, the minutes from at most
// two characters after the separator; hour * 256 + minute.
std::optional<int> TimeOfDay(std::string_view text) {
    const std::optional<int> hour = LeadingNumber(text.substr(0, 2));
    const std::optional<int> minute = LeadingNumber(text.size() > 3 ? text.substr(3, 2) : std::string_view());
    if (!hour || !minute) return std::nullopt;
    return *hour * 256 + *minute;
}

// The document as a JSON object, or none.
std::optional<nlohmann::json> ObjectOf(std::string_view text) {
    nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    return doc;
}

}  // namespace

int ParseCirculationDocument(std::string_view text, CirculationSchedule& schedule) {
    const std::optional<nlohmann::json> doc = ObjectOf(text);
    if (!doc || doc->size() > kMaxCirculationEntries) return kInvalidResponse;
    CirculationSchedule read;
    // The object's members come in ascending key order: ascending time.
    for (const auto& [key, value] : doc->items()) {
        const std::optional<int> time = TimeOfDay(key);
        if (!time) return kInvalidResponse;
        read.times[read.count] = *time;
        read.longFlags[read.count] = value.is_string() && value.get_ref<const std::string&>() == "long" ? 1 : 0;
        ++read.count;
    }
    schedule = read;
    return 0;
}

int ParseHumidDocument(std::string_view text, HumidSchedule& schedule) {
    const std::optional<nlohmann::json> doc = ObjectOf(text);
    if (!doc) return kInvalidResponse;
    HumidSchedule read = schedule;
    for (const auto& [key, value] : doc->items()) {
        const std::optional<int> day = LeadingNumber(key);
        if (!day || *day >= kWeekDays) return kInvalidResponse;
        if (!value.is_string()) continue;
        const std::string& times = value.get_ref<const std::string&>();
        const std::size_t comma = times.find(',');
        if (comma == std::string::npos) continue;
        int start = kTimeNotSet;
        int end = kTimeNotSet;
        const std::string_view before = std::string_view(times).substr(0, comma);
        const std::string_view after = std::string_view(times).substr(comma + 1);
        if (!before.empty()) {
            const std::optional<int> t = TimeOfDay(before);
            if (!t) return kInvalidResponse;
            start = *t;
        }
        if (!after.empty()) {
            const std::optional<int> t = TimeOfDay(after);
            if (!t) return kInvalidResponse;
            end = *t;
        }
        read.starts[*day] = start;
        read.ends[*day] = end;
    }
    schedule = read;
    return 0;
}

}  // namespace maintenance

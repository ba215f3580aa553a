// Reader of the platen list file.
#include "platenlist/platenlist.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "envhelpers/envhelpers.h"
#include "platform/root.h"

namespace {

constexpr std::string_view kCountTag = "Num:";
constexpr std::int32_t kMaxCount = 999;
constexpr std::size_t kFields = 6;
constexpr std::size_t kMaxNameLength = 31;

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t SkipWhite(std::string_view text, std::size_t pos) {
    while (pos < text.size() && IsWhite(text[pos])) ++pos;
    return pos;
}

// Blanks, a sign, digits up to the first other character; none reads as 0.
// nullopt when the value lies outside int32.
std::optional<std::int32_t> ReadNumber(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    const std::int64_t limit = negative ? -std::int64_t{std::numeric_limits<std::int32_t>::min()}
                                        : std::int64_t{std::numeric_limits<std::int32_t>::max()};
    std::int64_t value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        value = value * 10 + (field[i] - '0');
        if (value > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::int32_t Fail(std::vector<PlatenEntry>& entries, std::vector<std::int32_t>& ids,
                  std::int32_t& count, std::int32_t code) {
    std::vector<PlatenEntry>().swap(entries);
    std::vector<std::int32_t>().swap(ids);
    count = 0;
    return code;
}

// The entry count after the first line; 0 when there is none.
std::int32_t ReadCount(std::string_view text, std::size_t& next) {
    const std::size_t firstFeed = text.find('\n');
    if (firstFeed == std::string_view::npos) return 0;
    const std::size_t tag = SkipWhite(text, firstFeed + 1);
    if (text.substr(tag, kCountTag.size()) != kCountTag) return 0;
    const std::size_t valueStart = tag + kCountTag.size();
    const std::size_t lineEnd = text.find('\n', valueStart);
    next = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
    const auto value = ReadNumber(text.substr(valueStart, (lineEnd == std::string_view::npos ? text.size() : lineEnd) - valueStart));
    return value.value_or(0);
}

// One entry line without its line feed: exactly six fields.
bool ParseEntry(std::string_view line, PlatenEntry& entry, std::int32_t& id) {
    std::string_view fields[kFields];
    std::size_t start = 0;
    for (std::size_t f = 0; f < kFields; ++f) {
        const std::size_t comma = f + 1 < kFields ? line.find(',', start) : line.size();
        if (comma == std::string_view::npos) return false;
        fields[f] = line.substr(start, comma - start);
        start = comma + 1;
    }
    if (fields[kFields - 1].find(',') != std::string_view::npos) return false;
    if (fields[1].size() > kMaxNameLength) return false;

    std::int32_t numbers[5];
    const std::size_t numberFields[5] = {0, 2, 3, 4, 5};
    for (std::size_t k = 0; k < 5; ++k) {
        const auto value = ReadNumber(fields[numberFields[k]]);
        if (!value) return false;
        numbers[k] = *value;
    }
    std::memset(&entry, 0, sizeof entry);
    std::memcpy(entry.name, fields[1].data(), fields[1].size());
    id = numbers[0];
    entry.width = numbers[1];
    entry.height = numbers[2];
    entry.xOffset = numbers[3];
    entry.yOffset = numbers[4];
    return true;
}

}  // namespace

std::int32_t ParsePlatenList(std::string_view text, std::vector<PlatenEntry>& entries,
                             std::vector<std::int32_t>& ids, std::int32_t& count) {
    Fail(entries, ids, count, 0);
    std::size_t pos = 0;
    const std::int32_t n = ReadCount(text, pos);
    if (n < 1 || n > kMaxCount) return Fail(entries, ids, count, kPlatenListMalformed);
    try {
        entries.reserve(static_cast<std::size_t>(n));
        ids.reserve(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return Fail(entries, ids, count, kPlatenListNoMemory);
    }
    for (std::int32_t k = 0; k < n; ++k) {
        pos = SkipWhite(text, pos);
        const std::size_t feed = text.find('\n', pos);
        if (feed == std::string_view::npos) return Fail(entries, ids, count, kPlatenListMalformed);
        PlatenEntry entry;
        std::int32_t id = 0;
        if (!ParseEntry(text.substr(pos, feed - pos), entry, id))
            return Fail(entries, ids, count, kPlatenListMalformed);
        entries.push_back(entry);  // capacity reserved above
        ids.push_back(id);
        pos = feed + 1;
    }
    count = n;
    return kPlatenListOk;
}

std::int32_t ReadPlatenList(std::vector<PlatenEntry>& entries, std::vector<std::int32_t>& ids,
                            std::int32_t& count) {
    Fail(entries, ids, count, 0);
    std::string text;
    try {
        const std::u16string path = envhelpers::GetDriverDirW() + kPlatenListFileName;
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(win::FileOpenW(path, "rb"), &std::fclose);
        if (!file) return kPlatenListMalformed;
        char chunk[4096];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) text.append(chunk, got);
        if (std::ferror(file.get())) return kPlatenListMalformed;
    } catch (const std::bad_alloc&) {
        return Fail(entries, ids, count, kPlatenListNoMemory);
    }
    return ParsePlatenList(text, entries, ids, count);
}

// The one table of settings keys: every named field of the two records,
// nested by dots under "job." and "print.", and the host's keys. The parser
// and --keys both walk it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace hostcommon {

enum class KeyType {
    kInt32,
    kUint8,
    kUint16,
    kUint32,
    kFloat,
    kAnsiText,  // converted to Windows-1252
    kBytes,     // taken byte for byte (paths, the CPU name)
    kBandHeight,
    kEntry,
    kBackground,
    kBlankBands,
    kHostInt32,  // an int32 of HostOptions at `offset`
};

enum class Record { kJob, kPrint, kHost };

struct SettingsKey {
    std::string_view name;
    KeyType type;
    Record record;
    std::size_t offset;  // in its record
    std::size_t size;    // of the field in bytes
    // The values the key takes, both included: those the image library and
    // the printer accept (texts: unused).
    std::int64_t low = 0;
    std::int64_t high = 0;
};

std::span<const SettingsKey> SettingsKeys();

// The key called `name`, or null.
const SettingsKey* FindKey(std::string_view name);

// The type column of --keys: "int32", "text[129]", "rgb|rgba" ...
std::string TypeName(const SettingsKey& key);

// True for a key whose value is one number, held to [low, high].
bool IsRangedNumber(const SettingsKey& key);

// The range column of --keys: "0 to 4"; "-" for a key without a range.
std::string RangeText(const SettingsKey& key);

}  // namespace hostcommon

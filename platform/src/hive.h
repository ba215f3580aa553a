// A registry hive: the key tree of one root key, its text form, and the file
// that holds it.
//
// Text form (UTF-8, one item a line, made to be edited by hand):
//
//   [SOFTWARE\WOW6432Node\Kestova\QZK-8n Tools]
//   "SetupLangID"=dword:00000407
//   "Big"=qword:0000000100000000
//   "Name"="text with \"quotes\" and \\ backslashes"
//   @="the key's default value"
//   "Raw"=hex(3):01,02,ff
//
// A section header names a key by its path below the root ("[]" is the root
// itself); the keys above it exist implicitly. Value lines belong to the last
// header. "dword:" holds 1 to 8 hex digits (a REG_DWORD of 4 bytes), "qword:"
// 1 to 16 (a REG_QWORD of 8 bytes), a quoted text is a REG_SZ stored as
// UTF-16LE with its terminator, and "hex(N):" gives any type N (in hex) with
// its bytes as they are: a REG_DWORD of 2 bytes or a REG_SZ without a
// terminator is written that way. Blank lines and lines starting with ';' or
// '#' are ignored (and not kept when the hive is written back); spaces may
// surround '='. Names hold no control characters. Anything else, invalid
// UTF-8, a line longer than kLongestTextLine (platform/text_bounds.h: far
// longer than a value of kLongestValue makes) or a value named twice in one
// key, makes the whole hive unreadable;
// the first such line is named in the thread's error detail
// (platform/error_detail.h) for ERROR_BADDB.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::registry {

// The most bytes a value holds: its line in the text form stays within the
// bound a reader takes.
inline constexpr std::size_t kLongestValue = std::size_t{1} << 20;

struct Value {
    std::u16string name;  // "" for the default value
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
};

struct Key {
    std::u16string name;
    std::vector<Value> values;  // in creation order
    std::vector<Key> subkeys;   // in case-insensitive name order

    Key* FindSubkey(std::u16string_view name);
    // The subkey of that name, created in its sorted place when missing.
    Key& SubkeyOrAdd(std::u16string_view name, bool* created = nullptr);
    Value* FindValue(std::u16string_view name);
    // Replaces the value's type and data, or appends a new value.
    void SetValue(std::u16string_view name, std::uint32_t type, std::vector<std::uint8_t> data);
    bool DeleteValue(std::u16string_view name);
};

// True when `name` can be a key or value name: no control character (they
// would break the line format). Key names must also be non-empty and hold no
// '\'; that is the caller's split.
bool IsValidName(std::u16string_view name);

// Where a hive's text stops parsing: the line (from 1) and what is wrong there.
struct HiveProblem {
    std::size_t line = 0;
    std::string what;
};

// The tree of a hive's text, or nothing when the text does not parse (and
// then the first bad line in `problem`, when given).
std::optional<Key> ParseHive(std::string_view text, HiveProblem* problem = nullptr);
std::string FormatHive(const Key& root);

// Reads the hive file; a missing file is an empty hive. ERROR_SUCCESS,
// ERROR_BADDB (does not parse), ERROR_ACCESS_DENIED or
// ERROR_REGISTRY_IO_FAILED; a failure notes the file (and for ERROR_BADDB
// the line) as the thread's error detail.
std::uint32_t ReadHiveFile(const std::filesystem::path& file, Key* root);

// Read, change and write back under an exclusive lock (flock on
// "<file>.lock"), so that concurrent writers merge. `edit` returns an error
// code and sets `changed`; the file is rewritten (temporary file, then
// rename) only after ERROR_SUCCESS with a change. A hive that does not parse
// is left as it is and ERROR_BADDB returned. A lock that another process
// holds past the bound (platform/file_lock.h) ends the wait with
// ERROR_REGISTRY_IO_FAILED, the lock and its holder noted. The hive and its
// lock are private files (0600).
using HiveEdit = std::function<std::uint32_t(Key& root, bool& changed)>;
std::uint32_t UpdateHiveFile(const std::filesystem::path& file, const HiveEdit& edit);

}  // namespace qz::registry

// The registry: keys and typed values under HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER, kept in one text hive per root key
// (<root>/registry/HKLM.hive, HKCU.hive).
//
// Results are Windows error codes (platform/winerror.h); the functions do not
// touch the thread's last error. Key and value names compare without regard
// to case and keep the case they were created with. Values keep their type
// (any 32-bit number) and their bytes as given, whatever the type claims.
//
// The 32-bit view: opened with KEY_WOW64_32KEY, a path under
// HKEY_LOCAL_MACHINE\SOFTWARE is read and written under
// HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node; every other key is the same in
// both views.
//
// Every call works on the hive file as it is on disk, so a change made by
// another process is seen at once; a write merges into the file under a lock,
// so processes writing at the same time keep each other's changes. A hive
// that cannot be parsed makes every call on its root key fail with
// ERROR_BADDB, and it is never overwritten. A hive file that cannot be read
// is named, with its first bad line, in the thread's error detail for the
// code returned (platform/error_detail.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/winerror.h"
#include "win/regtypes.h"  // value types: REG_SZ, REG_DWORD, ...

namespace win {

using HKEY = struct HKEY__*;

// The predefined root keys; they need no opening and closing them does nothing.
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{0x80000001u});
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002u});

// Access rights.
inline constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr std::uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr std::uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr std::uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr std::uint32_t KEY_WOW64_64KEY = 0x0100;
inline constexpr std::uint32_t KEY_WOW64_32KEY = 0x0200;
inline constexpr std::uint32_t KEY_WRITE = 0x20006;
inline constexpr std::uint32_t KEY_READ = 0x20019;
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;

// RegCreateKeyEx dispositions.
inline constexpr std::uint32_t REG_CREATED_NEW_KEY = 1;
inline constexpr std::uint32_t REG_OPENED_EXISTING_KEY = 2;

// Opens the existing key `subKey` ('\'-separated; empty: `key` itself) below
// `key` with the rights of `samDesired` (and its view flag). `options` is
// accepted and ignored. ERROR_FILE_NOT_FOUND when the key does not exist,
// ERROR_INVALID_PARAMETER for an empty path component or a name holding a
// control character.
std::uint32_t RegOpenKeyEx(HKEY key, std::u16string_view subKey, std::uint32_t options,
                           std::uint32_t samDesired, HKEY* result);

// Opens `subKey`, creating it and any missing key above it. Creating needs
// KEY_CREATE_SUB_KEY on `key`. `disposition`, when given, receives
// REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY.
std::uint32_t RegCreateKeyEx(HKEY key, std::u16string_view subKey, std::uint32_t options,
                             std::uint32_t samDesired, HKEY* result,
                             std::uint32_t* disposition = nullptr);

// Reads value `name` ("" is the key's default value); needs KEY_QUERY_VALUE.
// `type` receives the type when given. With `data` null, `*size` receives the
// byte count. With `data`, `*size` is the buffer's size on entry and the byte
// count on return; a buffer too small gives ERROR_MORE_DATA with the count in
// `*size`. `data` without `size` is ERROR_INVALID_PARAMETER.
std::uint32_t RegQueryValueEx(HKEY key, std::u16string_view name, std::uint32_t* type,
                              std::uint8_t* data, std::uint32_t* size);

// Stores `size` bytes of `data` as value `name` of type `type`, replacing a
// value of that name (which keeps its stored case); needs KEY_SET_VALUE.
// More than 1 MiB of data is ERROR_INVALID_PARAMETER.
std::uint32_t RegSetValueEx(HKEY key, std::u16string_view name, std::uint32_t type,
                            const std::uint8_t* data, std::uint32_t size);

// The name of the index-th subkey in case-insensitive name order; needs
// KEY_ENUMERATE_SUB_KEYS. ERROR_NO_MORE_ITEMS past the last.
std::uint32_t RegEnumKeyEx(HKEY key, std::uint32_t index, std::u16string* name);

// The index-th value in the order the values were created: its name, and its
// type and bytes as RegQueryValueEx gives them. Needs KEY_QUERY_VALUE.
// ERROR_NO_MORE_ITEMS past the last.
std::uint32_t RegEnumValue(HKEY key, std::uint32_t index, std::u16string* name,
                           std::uint32_t* type, std::uint8_t* data, std::uint32_t* size);

// Removes value `name`; needs KEY_SET_VALUE. ERROR_FILE_NOT_FOUND when absent.
std::uint32_t RegDeleteValue(HKEY key, std::u16string_view name);

// Releases a handle. ERROR_INVALID_HANDLE for a handle that is not open.
std::uint32_t RegCloseKey(HKEY key);

}  // namespace win

// The shell's folder lookups and temporary file names, as the driver
// plug-ins use them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com.h"

namespace win {

inline constexpr int CSIDL_LOCAL_APPDATA = 0x001C;

// The folder `csidl` of the current user, without a trailing separator.
// CSIDL_LOCAL_APPDATA is the machine root's AppData/Local; any other folder
// gives E_INVALIDARG and leaves `path` empty.
HRESULT SHGetFolderPathW(int csidl, std::u16string& path);

// Makes a temporary file name in `directory`: <prefix (first three
// characters)><number, 4 hex digits>.tmp. With `unique` 0 the number is
// chosen and the file created exclusively (the next number is tried while
// one is taken); the result is the number used. With a non-zero `unique`
// the name is only formed, nothing is created. 0 on failure with the last
// error set (the directory is missing: ERROR_PATH_NOT_FOUND; every number
// taken: ERROR_FILE_EXISTS).
std::uint32_t GetTempFileNameW(std::u16string_view directory, std::u16string_view prefix,
                               std::uint32_t unique, std::u16string& path);

}  // namespace win

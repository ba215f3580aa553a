// Environment and language helpers shared by the deliverables: the product's
// settings key, the interface language, the printer-driver directory, file
// versions, the host record PC_INFO and texts from a module's string tables.
// Every function fails quietly into its documented default.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "envhelpers/pc_info.h"

namespace qz::res {
class Module;  // platform/resources.h
}

// PC_INFO is shared with C code and stays in the global namespace.
namespace envhelpers {

// ---- Settings key -----------------------------------------------------------
// HKEY_LOCAL_MACHINE, always read in the 32-bit registry view.
inline constexpr std::u16string_view kToolsKeyPath = u"SOFTWARE\\Kestova\\QZK-8n Tools";
inline constexpr std::u16string_view kSetupLangIdValue = u"SetupLangID";
inline constexpr std::u16string_view kSetupModeValue = u"SetupMode";

// The value when the key and the value exist and the value is exactly 4 bytes
// long (its type is not checked); else 0.
std::uint32_t ReadToolsDword(std::u16string_view keyPath, std::u16string_view valueName);

// "SetupLangID" mapped to the language id of the texts; 1033 by default.
std::uint16_t GetViewerLanguage();
// The same, and in `*unreadable` the registry's error when the settings key
// is there but cannot be read (its hive does not parse, say), for a caller
// that tells why the default holds; 0 when the key or the value is just not
// there.
std::uint16_t GetViewerLanguage(std::uint32_t* unreadable);

// ---- Driver directory -------------------------------------------------------
// The system directory followed by "/spool/drivers/x64/3/", whole (never cut).
std::u16string GetDriverDirW();
// The same in the ANSI code page; from drive C: ("C:\Windows\...") when a
// letter of the root has no byte there (qz::AnsiPathOf).
std::string GetDriverDirA();

// ---- File versions ----------------------------------------------------------
// major << 24 | minor << 16 | build << 8 | revision, each part cut to its low
// 8 bits; 0 when the file has no version record or cannot be read.
std::uint32_t GetFileVersionPacked(std::u16string_view path);

// ---- Host information -------------------------------------------------------
// out[0] = product type AND 2, out[1] = major, out[2] = minor, out[3] = 0;
// all four 0 when the version lookup is missing.
void GetOsInfo(std::uint8_t out[4]);
// The 48-byte processor brand string, or the 12-byte vendor id of leaf 0 with
// the rest of the buffer left as it was.
void GetCpuName(std::uint8_t out[48]);
// Total physical, available physical and available virtual memory in MB, each
// cut to 16 bits.
void GetMemoryInfo(std::uint16_t out[3]);
// A zeroed record filled by GetOsInfo, GetCpuName and GetMemoryInfo in order.
PC_INFO MakePcInfo();

// ---- Texts ------------------------------------------------------------------
inline constexpr std::int32_t kLangStringMissing = -100;
inline constexpr std::size_t kLangStringBufferSize = 1024;  // UTF-16 units

// Entry id % 16 of block id / 16 + 1 of the calling module's string table in
// `language`, copied into `buffer` (at most 1023 units and a terminator).
// 0, or kLangStringMissing when the block or the entry is missing or empty;
// `buffer` is then unchanged.
std::int32_t FindLangString(std::uint32_t id, std::uint16_t language,
                            char16_t (&buffer)[kLangStringBufferSize]);
// The same in the tables of `module`.
std::int32_t FindLangString(const qz::res::Module& module, std::uint32_t id, std::uint16_t language,
                            char16_t (&buffer)[kLangStringBufferSize]);
// FindLangString in the calling module's language; `text` is unchanged on
// kLangStringMissing.
std::int32_t LoadLangString(std::uint32_t id, std::u16string& text);

// "text (code)\n(detail)", "text (code)", "text\n(detail)" or "text", by whether
// code is non-zero and detail non-empty. Built by concatenation: the text is
// never used as a format string.
std::u16string FormatErrorText(std::u16string_view text, std::int32_t code,
                               std::u16string_view detail);

// UTF-8 to UTF-16 to the ANSI code page and back to UTF-16: characters outside
// the ANSI code page become '?'. 0, or -102 / -103 when a buffer cannot be had.
std::int32_t Utf8ToCString(std::string_view utf8, std::u16string& out);

}  // namespace envhelpers

// The platen list file "QZK8n.ympi" of the driver directory: the platens the
// printer can use, with their ids and print areas. 8-bit text:
//
//   any first line
//   Num:N                          N entries, 1-999
//   id,name,width,height,x,y       N lines of six fields, each ending in LF
//
// White space (tab, LF, CR, space) may precede "Num:" and every entry line.
// Numbers read as a decimal integer: blanks, a sign, then digits up to the
// first other character (none reads as 0). A name has at most 31 bytes. A CR
// before a line feed belongs to the line's last field.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "imgproc/rasterprep.h"  // PlatenEntry

inline constexpr char16_t kPlatenListFileName[] = u"QZK8n.ympi";

inline constexpr std::int32_t kPlatenListOk = 0;
inline constexpr std::int32_t kPlatenListMalformed = -5;  // missing, unreadable or malformed
inline constexpr std::int32_t kPlatenListNoMemory = -6;

// Reads <GetDriverDirW()>QZK8n.ympi. 0 with one entry and one id per line in
// file order and `count` their number; on failure a negative code, both
// vectors empty and `count` 0.
std::int32_t ReadPlatenList(std::vector<PlatenEntry>& entries, std::vector<std::int32_t>& ids,
                            std::int32_t& count);

// The same on the file's bytes.
std::int32_t ParsePlatenList(std::string_view text, std::vector<PlatenEntry>& entries,
                             std::vector<std::int32_t>& ids, std::int32_t& count);

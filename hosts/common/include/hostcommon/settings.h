// The settings qzraster hands to the library: the two records as they cross
// the export boundary, and the host's own options.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "imgproc/rasterprep.h"

namespace hostcommon {

enum class Entry { kRgb, kRgba };  // YMImgProcess or YMImgProcess_RGBA

struct HostOptions {
    std::int32_t bandHeight = 64;
    Entry entry = Entry::kRgb;
    std::array<std::uint8_t, 3> background = {255, 255, 255};
    // An all-white rgb band goes to the library as null rows.
    bool blankBands = true;
    // Stored in the transfer file's header with print.transferMode 1.
    std::int32_t resolutionCode = 0;
    std::int32_t platenIndex = 0;
};

struct Settings {
    YMJobParam job{};
    YMPrintParam print{};
    HostOptions host;
    // The line of the settings file that set each key.
    std::map<std::string, int, std::less<>> lines;
};

// Every field 0 except the fixed values the driver writes and qzraster's own
// defaults; the job name is `imageFileName` in Windows-1252 ('?' for other
// characters), cut to 128 bytes; the host information is this program's and
// this computer's.
Settings DefaultSettings(std::string_view imageFileName);

// Reads `text` (the settings file, UTF-8) over `settings`. On an error,
// returns false with `error` = "LINE: message" (the caller puts the file name
// ahead of it).
bool ParseSettings(std::string_view text, Settings& settings, std::string& error);

// The first field of the two records outside its key's range, as "VALUE does
// not fit KEY (LOW to HIGH)"; "" when every field is in range.
std::string RecordsRangeFault(const YMJobParam& job, const YMPrintParam& print);

// The settings behind a failure code of the image library, in words to
// follow the code ("job.headMoveMode is neither 0 nor 1"); "" for a code
// that no setting explains.
std::string SettingsBehindCode(std::int32_t code);

}  // namespace hostcommon

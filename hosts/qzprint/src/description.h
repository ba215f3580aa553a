// The driver description: the stand-in for the package's printer description,
// installed as the driver's data file. UTF-8 "key: value" lines; blank lines
// and lines starting with '#' are skipped.
#pragma once

#include <optional>
#include <string>

#include "platform/com.h"
#include "platform/sync.h"

namespace qzprint {

struct DriverDescription {
    win::CLSID renderClass = {0x6D6ABF26, 0x9F38, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
    win::DWORD startJob = 10;
    win::DWORD endJob = 11;
    win::DWORD endPage = 21;
    win::DWORD resolution[4] = {100, 105, 108, 110};  // OEMDEV.resolution 1-4
    win::DWORD resolutionOther = 111;
    win::DWORD platenBase = 200;

    // The command id for OEMDEV.resolution.
    win::DWORD ResolutionCommand(std::int32_t value) const {
        return value >= 1 && value <= 4 ? resolution[value - 1] : resolutionOther;
    }
};

// The description in `text`; on a fault, nullopt and "FILE:LINE: what" in
// `error`.
std::optional<DriverDescription> ParseDescription(const std::string& text, const std::string& fileName,
                                                  std::string& error);
std::optional<DriverDescription> ReadDescription(const std::string& path, std::string& error);

}  // namespace qzprint

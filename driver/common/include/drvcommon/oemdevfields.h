// OEMDEV's fields by name, for the tools that set them from text
// ("resolution=2", "transferPath=C:\m.ymtr", "@764=1").
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "drvcommon/oemdev.h"

struct OemDevField {
    std::string_view name;
    std::size_t offset;
    std::size_t size;  // 4 for an int32, else the length of a text field
    bool text;
};

// The named int32 and text fields of OEMDEV (not the header, paddings,
// reserved bytes or run-time tokens).
std::optional<OemDevField> FindOemDevField(std::string_view name);

// Applies "FIELD=VALUE" or "@OFFSET=VALUE" (an int32 at a 4-byte aligned
// offset from 12 to 2568) to the block. "" or what is wrong.
std::string SetOemDevField(OEMDEV& dev, std::string_view assignment);

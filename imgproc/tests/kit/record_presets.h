// Setting records as the rendering plug-in fills them, with setters for the
// ink sets tests need.
#pragma once

#include <cstdint>
#include <string_view>

#include "imgproc/rasterprep.h"

namespace rasterprep::kit {

struct Records {
    YMJobParam job{};
    YMPrintParam print{};
};

// The fixed values the plug-in writes (compression 1 at limit 99, head move
// mode 1, white blocks 1, AutoSetting on, ink limit 180, option value 1,
// white margin 1, host kind 3, ...), a 14 x 16 inch platen, output to the
// printer (target 2), 600 x 600 dpi, and colour only.
Records HostPreset();

// Colour only: ink selection 0, no white, ink-set code 3.
void SetColourOnly(Records& records);
// Colour and white: ink selection 2, ink-set code 2, pass mode 4, max white 400.
void SetColourWhite(Records& records);
// White only: ink selection 1, ink-set code 3, pass mode 4, max white 400.
void SetWhiteOnly(Records& records);
// Finishing fluid (extra ink kind 3) at `amount` 0-3, on whatever ink set.
void SetFluid(Records& records, std::int32_t amount);

// Copies `text` into a fixed char field, NUL-terminated (cut to fit).
template <std::size_t N>
void SetText(char (&field)[N], std::string_view text) {
    const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    for (std::size_t i = 0; i < N; ++i) field[i] = i < n ? text[i] : '\0';
}

}  // namespace rasterprep::kit

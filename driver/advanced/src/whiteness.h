// The minimum-whiteness slider: its range, its opening position and where
// its tick labels "0" to "6" stand.
#pragma once

#include <cstdint>

namespace advdlg {

struct WhitenessRange {
    int low = 1;   // l
    int high = 2;  // h
    friend bool operator==(const WhitenessRange&, const WhitenessRange&) = default;
};

// The installation flag of "SetupMode" that lets the range start at 0.
inline constexpr std::uint32_t kSetupModeWhitenessZero = 2;

// l = 0 with the "SetupMode" bit of value 2, else 1; h = 6 with "Special",
// else 2 ("Normal").
WhitenessRange MinimumWhitenessRange(std::uint32_t setupMode, bool special);

// "Special" opens checked when the stored value is above 2.
constexpr bool OpensSpecial(int stored) noexcept { return stored > 2; }

// A position clamped to the range, as the slider keeps it.
int ClampToRange(int value, const WhitenessRange& range);

// Label k is shown when l <= k <= h.
constexpr bool TickShown(int k, const WhitenessRange& range) noexcept { return k >= range.low && k <= range.high; }

// The left edge of tick label k: the shown labels spread evenly from x0 (the
// left edge of label "0") to x6 (that of label "6"):
//   x0 + (k - l) * (x6 - x0) / (h - l),
// the whole product divided once, the quotient truncated.
int TickX(int k, const WhitenessRange& range, int x0, int x6);

}  // namespace advdlg

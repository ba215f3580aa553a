// Hover help: which help text the point under the mouse selects.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace advdlg {

struct HelpRect {
    int left = 999;
    int top = 999;
    int right = -1;
    int bottom = -1;  // the default holds no point
    bool Contains(int x, int y) const noexcept { return x >= left && x < right && y >= top && y < bottom; }
    friend bool operator==(const HelpRect&, const HelpRect&) = default;
};

inline constexpr int kHelpRectCount = 24;
inline constexpr int kHelpStringBase = 124;  // rectangle g selects string 124 + g
inline constexpr int kNoHelpShown = -1;

// The rectangles that hold help and the controls each is the union of.
struct HelpArea {
    int index;  // g
    std::vector<int> controls;
};
std::span<const HelpArea> HelpAreas();

// The first rectangle holding (x, y), or std::nullopt.
std::optional<int> HelpIndexAt(std::span<const HelpRect, kHelpRectCount> rects, int x, int y);

// The help string to show for a move to (x, y): 124 + g for the first
// rectangle g holding the point, unless g is `lastShown`.
std::optional<int> HelpStringFor(std::span<const HelpRect, kHelpRectCount> rects, int x, int y, int lastShown);

}  // namespace advdlg

/*
 * Maps a mouse point to a hover-help string. A fixed table lists the controls each help rectangle
 * is built from. HelpIndexAt scans the 24 rectangles in index order and returns the first one that
 * holds the point. HelpStringFor turns that index into a string number, and gives nothing for a
 * repeat of the index last shown.
 */
#include "help_choice.h"

namespace advdlg {

namespace {

// There are thirteen areas, with indexes from 1 to 21. The other indexes of the 24 have no entry.
const std::vector<HelpArea> kAreas = {
    {1, {1002, 1003}},             // 125 Transparent Color
    {2, {1004}},                   // 126 Custom
    {3, {1005, 1011, 1012, 1013}},  // 127 Tolerance
    {4, {1026, 1037, 1039}},       // 128 Choke Width
    {12, {1048, 1050}},            // 136 Saturation
    {13, {1056, 1058}},            // 137 Contrast
    {15, {1072, 1074}},            // 139 Cyan
    {16, {1076, 1078}},            // 140 Magenta
    {17, {1080, 1082}},            // 141 Yellow
    {18, {1088}},                  // 142 Uni-Directional Printing
    {19, {1052, 1054}},            // 143 Brightness
    {20, {1019, 1022, 1024}},      // 144 Minimum Whiteness
    {21, {1084, 1086}},            // 145 Black
};

}  // namespace

std::span<const HelpArea> HelpAreas() { return kAreas; }

std::optional<int> HelpIndexAt(std::span<const HelpRect, kHelpRectCount> rects, int x, int y) {
    for (int g = 0; g < kHelpRectCount; ++g) {
        if (rects[static_cast<std::size_t>(g)].Contains(x, y)) {
            return g;
        }
    }
    return std::nullopt;
}

std::optional<int> HelpStringFor(std::span<const HelpRect, kHelpRectCount> rects, int x, int y, int lastShown) {
    const std::optional<int> g = HelpIndexAt(rects, x, y);
    // A point outside every rectangle gives nothing, and so does a point in the rectangle already
    // shown. For example, rectangle 3 after 3 gives nothing, while 3 after 2 gives 127.
    if (!g || *g == lastShown) {
        return std::nullopt;
    }
    return kHelpStringBase + *g;
}

}  // namespace advdlg

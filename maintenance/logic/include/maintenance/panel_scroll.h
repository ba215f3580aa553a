// Where a scrolled panel goes for a vertical scroll code: the main page's
// list of procedures is a panel taller than its frame.
#pragma once

namespace maintenance {

// The codes of the vertical scroll message, numbered as the system does.
enum ScrollCode : unsigned {
    kLineUp = 0,
    kLineDown = 1,
    kPageUp = 2,
    kPageDown = 3,
    kThumbPosition = 4,
    kThumbTrack = 5,
    kTop = 6,
    kBottom = 7,
};

struct ScrollRange {
    int min = 0;
    int max = 0;   // the panel's full height
    int page = 0;  // the frame's height
};

// The position after `code` from `position` (`thumb`: the position a thumb
// code brings; `lineStep`: one line), held to max - page and then to min, so
// a panel that fits its frame stays at min. Any other code keeps the position.
int PanelScrollPosition(unsigned code, int thumb, int position, const ScrollRange& range, int lineStep);

}  // namespace maintenance

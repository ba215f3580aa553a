#include "maintenance/panel_scroll.h"

#include <algorithm>

namespace maintenance {

int PanelScrollPosition(unsigned code, int thumb, int position, const ScrollRange& range, int lineStep) {
    int next = position;
    switch (code) {
    case kLineUp:
        next = position - lineStep;
        break;
    case kLineDown:
        next = position + lineStep;
        break;
    case kPageUp:
        next = position - range.page;
        break;
    case kPageDown:
        next = position + range.page;
        break;
    case kThumbPosition:
    case kThumbTrack:
        next = thumb;
        break;
    case kTop:
        next = range.min;
        break;
    case kBottom:
        next = range.max;
        break;
    default:
        return position;
    }
    next = std::min(next, range.max - range.page);
    return std::max(next, range.min);
}

}  // namespace maintenance

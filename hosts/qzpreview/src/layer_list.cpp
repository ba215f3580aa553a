/*
 * Derives a layer kind's label and viewer options from its two nibbles: the low one picks the
 * inks, the high one the extra. LayerList calls both for each entry; for example, kind 0x13 is
 * labelled "W+CMYK FF".
 */
#include "layer_list.h"

namespace qzpreview {

std::string KindLabel(int kind) {
    static const char* const kInks[] = {"", "CMYK", "W", "W+CMYK"};
    static const char* const kExtras[] = {"", "FF", "OG", "PY"};
    const int low = kind & 0x0F, high = (kind >> 4) & 0x0F;
    std::string label = low < 4 ? kInks[low] : "";
    if (high > 0 && high < 4) {
        if (!label.empty()) label += ' ';
        label += kExtras[high];
    }
    return label.empty() ? "?" : label;
}

void ChooseOptions(int kind, LayerEntry& entry) {
    const int low = kind & 0x0F;
    entry.whiteOnly = low == 2 ? 1 : 0;
    entry.extraColour = (kind & 0x20) != 0 && low != 0;
    entry.extraFlag = (kind & 0x10) != 0 && low == 0;
}

}  // namespace qzpreview

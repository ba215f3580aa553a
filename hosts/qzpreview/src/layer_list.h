// The viewer's layer list and its start options: one entry per layer, then
// the Total when there is more than one layer, each with the image options
// the viewer's layer choice gives it.
#pragma once

#include <string>
#include <vector>

namespace qzpreview {

struct LayerEntry {
    int layer = 0;            // index into the reader's layer list (the Total is the last)
    std::string label;        // "W+CMYK", "CMYK FF", "Total", ...
    int whiteOnly = 0;        // White Data
    bool extraColour = false; // extra-ink data
    bool extraFlag = false;   // second-pair flag
};

// The label of a layer kind: "CMYK", "W" or "W+CMYK" for the low nibble 1, 2
// or 3, then "FF", "OG" or "PY" for the high nibble 1, 2 or 3 (space-joined).
std::string KindLabel(int kind);

// The options the layer choice gives a layer of this kind.
void ChooseOptions(int kind, LayerEntry& entry);

// The entries for a job with `layerCount` listed layers whose kinds
// `kindOf(i)` gives; the Total's kind is kindOf(layerCount).
template <typename KindOf>
std::vector<LayerEntry> LayerList(int layerCount, KindOf kindOf) {
    std::vector<LayerEntry> entries;
    const int total = layerCount > 1 ? layerCount + 1 : layerCount;
    for (int i = 0; i < total; ++i) {
        LayerEntry e;
        e.layer = i;
        e.label = i == layerCount ? "Total" : KindLabel(kindOf(i));
        ChooseOptions(kindOf(i), e);
        entries.push_back(e);
    }
    return entries;
}

}  // namespace qzpreview

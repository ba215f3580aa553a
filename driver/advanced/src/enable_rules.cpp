#include "enable_rules.h"

#include <initializer_list>

namespace advdlg {

namespace {

struct Span {
    int first;
    int last;
};

void Add(std::vector<ControlState>& out, std::initializer_list<Span> spans, bool enabled) {
    for (const Span& s : spans) {
        for (int id = s.first; id <= s.last; ++id) {
            out.push_back({id, enabled});
        }
    }
}

}  // namespace

std::vector<ControlState> EnableStates(const EnableInputs& in) {
    std::vector<ControlState> out;
    // White ink group and its transparent colour.
    Add(out, {{1001, 1002}}, in.white);
    // Transparent colour list, Custom..., tolerance label, ticks, slider and value.
    Add(out, {{1003, 1012}, {1014, 1014}}, in.white && in.transparent);
    // Minimum whiteness: label, slider, radios, ticks and value.
    Add(out, {{1022, 1023}, {1093, 1094}, {1015, 1021}, {1025, 1025}},
        in.white && in.colour && in.backgroundOff);
    // Choke width: label, ticks, slider and value.
    Add(out, {{1026, 1038}, {1040, 1040}}, in.white && in.colour);
    // Colour balance group and its ticks.
    Add(out, {{1060, 1071}}, in.colour);
    // Cyan, magenta, yellow: label, slider and value of each.
    Add(out, {{1072, 1073}, {1075, 1077}, {1079, 1081}, {1083, 1083}}, in.colour && !in.blackOnly);
    // Black.
    Add(out, {{1084, 1085}, {1087, 1087}}, in.colour);
    Add(out, {{1088, 1088}}, in.fullResolution);
    return out;
}

}  // namespace advdlg

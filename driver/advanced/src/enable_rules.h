// Which controls of the dialog are enabled, from the page's context and the
// "Transparent Color" box.
#pragma once

#include <vector>

namespace advdlg {

struct EnableInputs {
    bool white = false;        // W: white ink used
    bool colour = false;       // C: colour ink used
    bool blackOnly = false;    // K: "Black Ink Only"
    bool backgroundOff = false;  // N: "Use background black color" is off
    bool fullResolution = false;  // R: 1200 x 1200 (HQ or not)
    bool transparent = false;  // T: "Transparent Color" checked
};

struct ControlState {
    int id;
    bool enabled;
    friend bool operator==(const ControlState&, const ControlState&) = default;
};

// Every control the rules govern, each once, with its state. The colour
// processing group (1042-1059) is not governed: it stays enabled.
std::vector<ControlState> EnableStates(const EnableInputs& in);

}  // namespace advdlg

// A dialog record with each field a distinct in-range value, shared by the
// rule tests and the dialog tests.
#pragma once

#include "drvcommon/advdlgparam.h"

namespace advtest {

// Three list entries, index 2; a custom colour and minimum whiteness 3.
inline AdvancedDlgParam FilledParam() {
    AdvancedDlgParam p{};
    p.whiteUsed = 1;
    p.colorUsed = 1;
    p.unused8 = 7;
    p.blackOnly = 0;
    p.backgroundBlackOff = 1;
    p.fullResolution = 1;
    p.ecoMode = 1;
    p.transparentColorOn = 1;
    p.colorListIndex = 2;
    p.transparentColor = 0x00123456;
    p.customColorSelected = 0;
    p.customColorPresent = 0;
    p.customColor = 0x00ABCDEF;
    p.tolerance = 12;
    p.chokeWidth = 4;
    p.minimumWhiteness = 3;
    p.reserved64 = 99;
    p.saturation = 21;
    p.brightness = 22;
    p.contrast = 23;
    p.balanceCyan = -5;
    p.balanceMagenta = -1;
    p.balanceYellow = 2;
    p.balanceBlack = 5;
    p.reserved96 = 98;
    p.reserved100 = 97;
    p.uniDirectional = 1;
    return p;
}

}  // namespace advtest

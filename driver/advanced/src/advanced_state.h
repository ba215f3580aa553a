// The dialog's working copy of AdvancedDlgParam, and the rules that copy it
// in before the dialog opens and out when it ends with OK.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "colour_list.h"
#include "drvcommon/advdlgparam.h"
#include "enable_rules.h"

namespace advdlg {

struct AdvancedState {
    // Context words +0 .. +24, read only.
    std::int32_t context[7] = {};
    bool transparentOn = false;
    int selectedIndex = -1;  // item of the colour list; -1 none
    bool customExists = false;
    std::uint32_t customColour = 0;  // 0x00BBGGRR
    bool customSelected = false;
    int tolerancePlus1 = 31;
    int chokeWidth = 0;
    int minimumWhiteness = 0;
    // Saturation, brightness, contrast, then the cyan, magenta, yellow and
    // black balances (+68 .. +92).
    int colourValues[7] = {};
    bool uniDirectional = false;
    // The colour +36 receives at OK (ChosenColour); none keeps +36.
    std::optional<std::uint32_t> chosenColour;

    bool white() const noexcept { return context[0] != 0; }
    bool colour() const noexcept { return context[1] != 0; }
    bool blackOnly() const noexcept { return context[3] != 0; }
    bool backgroundOff() const noexcept { return context[4] != 0; }
    bool fullResolution() const noexcept { return context[5] != 0; }
};

// Tolerance plus 1 when the record holds 0.
inline constexpr int kDefaultTolerancePlus1 = 31;

AdvancedState CopyIn(const AdvancedDlgParam& param);

// The colour shown by list item `item`: with a custom colour, item 0 is that
// colour and item k is entry k - 1; without one, item k is entry k.
// std::nullopt for an item that shows no colour.
std::optional<std::uint32_t> ItemColour(const AdvancedState& state, std::span<const ColourEntry> entries,
                                        int item);

// The colour that OK gives +36: when the colour list was read, the custom
// colour when it is the selected item, else the colour of the selected item;
// std::nullopt without a list (even for the custom colour) or a selection.
std::optional<std::uint32_t> ChosenColour(const AdvancedState& state, std::span<const ColourEntry> entries);

// Writes the record when the dialog ended with OK; +36 only when
// state.chosenColour holds a colour; +0 .. +24 are left alone.
void CopyOut(const AdvancedState& state, AdvancedDlgParam& param);

// The enable rules' inputs: the context and the "Transparent Color" box.
EnableInputs EnableInputsOf(const AdvancedState& state, bool transparentChecked);

}  // namespace advdlg

/*
 * Converts between the caller's AdvancedDlgParam record and the dialog's AdvancedState, and maps
 * list items to colours. CopyIn runs before the dialog opens and CopyOut only after it ends with
 * OK; between them the dialog edits the state. ItemColour numbers items the way the list fill and
 * the item drawing do, with the custom colour as item 0 when one exists. ChosenColour builds on it
 * to give the colour that OK writes, and EnableInputsOf turns the stored context words and the
 * live check box into the enable rules' inputs.
 */
#include "advanced_state.h"

namespace advdlg {

namespace {

// The record's seven colour values in order, +68 .. +92.
std::int32_t AdvancedDlgParam::* const kColourFields[7] = {
    &AdvancedDlgParam::saturation,    &AdvancedDlgParam::brightness,     &AdvancedDlgParam::contrast,
    &AdvancedDlgParam::balanceCyan,   &AdvancedDlgParam::balanceMagenta, &AdvancedDlgParam::balanceYellow,
    &AdvancedDlgParam::balanceBlack,
};

// Copied into context in this order; the state's accessors read indices 0, 1, 3, 4 and 5.
std::int32_t AdvancedDlgParam::* const kContextFields[7] = {
    &AdvancedDlgParam::whiteUsed,      &AdvancedDlgParam::colorUsed,          &AdvancedDlgParam::unused8,
    &AdvancedDlgParam::blackOnly,      &AdvancedDlgParam::backgroundBlackOff, &AdvancedDlgParam::fullResolution,
    &AdvancedDlgParam::ecoMode,
};

}  // namespace

AdvancedState CopyIn(const AdvancedDlgParam& param) {
    AdvancedState s;
    for (int i = 0; i < 7; ++i) {
        s.context[i] = param.*kContextFields[i];
        s.colourValues[i] = param.*kColourFields[i];
    }
    s.transparentOn = param.transparentColorOn != 0;
    s.selectedIndex = param.colorListIndex;
    // Without a custom colour in the record, customColour keeps 0.
    if (param.customColorPresent != 0) {
        s.customExists = true;
        s.customColour = static_cast<std::uint32_t>(param.customColor);
    }
    s.customSelected = false;
    // A tolerance of 0 becomes 31, so the slider opens at 30.
    s.tolerancePlus1 = param.tolerance != 0 ? param.tolerance : kDefaultTolerancePlus1;
    s.chokeWidth = param.chokeWidth;
    s.minimumWhiteness = param.minimumWhiteness;
    s.uniDirectional = param.uniDirectional != 0;
    return s;
}

std::optional<std::uint32_t> ItemColour(const AdvancedState& state, std::span<const ColourEntry> entries,
                                        int item) {
    // With a custom colour and three entries, item 2 gives entry 1, while item 4 becomes 3, past
    // the end, and gives no colour; a negative item never has one.
    if (item < 0) {
        return std::nullopt;
    }
    if (state.customExists) {
        if (item == 0) {
            return state.customColour;
        }
        --item;
    }
    if (static_cast<std::size_t>(item) >= entries.size()) {
        return std::nullopt;
    }
    return entries[static_cast<std::size_t>(item)].colour;
}

std::optional<std::uint32_t> ChosenColour(const AdvancedState& state, std::span<const ColourEntry> entries) {
    // Without a list (no file, a count of 0 or less) +36 keeps its value, even
    // for the custom colour.
    if (entries.empty()) {
        return std::nullopt;
    }
    if (state.customSelected) {
        return state.customColour;
    }
    // A selectedIndex of -1 yields no colour, so +36 keeps its value.
    return ItemColour(state, entries, state.selectedIndex);
}

void CopyOut(const AdvancedState& state, AdvancedDlgParam& param) {
    param.transparentColorOn = state.transparentOn ? 1 : 0;
    param.colorListIndex = state.selectedIndex;
    if (state.chosenColour) {
        param.transparentColor = static_cast<std::int32_t>(*state.chosenColour);
    }
    param.customColorSelected = state.customSelected ? 1 : 0;
    param.customColorPresent = state.customExists ? 1 : 0;
    // The record's custom colour is cleared to 0 when none exists.
    param.customColor = state.customExists ? static_cast<std::int32_t>(state.customColour) : 0;
    param.tolerance = state.tolerancePlus1;
    param.chokeWidth = state.chokeWidth;
    param.minimumWhiteness = state.minimumWhiteness;
    // The reserved words are always written as 0.
    param.reserved64 = 0;
    for (int i = 0; i < 7; ++i) {
        param.*kColourFields[i] = state.colourValues[i];
    }
    param.reserved96 = 0;
    param.reserved100 = 0;
    param.uniDirectional = state.uniDirectional ? 1 : 0;
}

EnableInputs EnableInputsOf(const AdvancedState& state, bool transparentChecked) {
    EnableInputs in;
    in.white = state.white();
    in.colour = state.colour();
    in.blackOnly = state.blackOnly();
    in.backgroundOff = state.backgroundOff();
    in.fullResolution = state.fullResolution();
    in.transparent = transparentChecked;
    return in;
}

}  // namespace advdlg

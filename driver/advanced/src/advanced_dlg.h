// CAdvancedDlg: the modal "Advanced menu" (template 101) over the dialog's
// working copy of AdvancedDlgParam.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "advanced_state.h"
#include "colour_list.h"
#include "help_choice.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/subclass.h"
#include "whiteness.h"

namespace advdlg {

inline constexpr std::uint16_t kTemplateId = 101;

// Control ids of template 101.
namespace id {
inline constexpr int kTransparent = 1002;
inline constexpr int kColourList = 1003;
inline constexpr int kCustom = 1004;
inline constexpr int kTolerance = 1012;
inline constexpr int kToleranceValue = 1014;
inline constexpr int kWhitenessTick0 = 1015;  // ticks "0" .. "6": 1015 .. 1021
inline constexpr int kWhitenessTick6 = 1021;
inline constexpr int kWhiteness = 1023;
inline constexpr int kWhitenessValue = 1025;
inline constexpr int kChoke = 1038;
inline constexpr int kChokeValue = 1040;
inline constexpr int kUniDirectional = 1088;
inline constexpr int kHelp = 1089;
inline constexpr int kOk = 1091;
inline constexpr int kCancel = 1092;
inline constexpr int kNormal = 1093;
inline constexpr int kSpecial = 1094;
// The sliders of saturation, brightness, contrast and the four balances, in
// the order of AdvancedState::colourValues, and their value controls.
inline constexpr int kColourSliders[7] = {1049, 1053, 1057, 1073, 1077, 1081, 1085};
inline constexpr int kColourValues[7] = {1051, 1055, 1059, 1075, 1079, 1083, 1087};
}  // namespace id

class CAdvancedDlg : public ui::Dialog {
public:
    explicit CAdvancedDlg(ui::Wnd* parent = nullptr);
    ~CAdvancedDlg() override;

    // The working copy: set before DoModal (copy in), read after IDOK.
    AdvancedState& State() noexcept { return state_; }
    // The colour list read at opening; default: "QZK8n.ymt" beside the library.
    void SetColourListPath(std::filesystem::path path) { listPath_ = std::move(path); }

    // What the dialog computed at opening, for tests.
    const std::array<HelpRect, kHelpRectCount>& HelpRects() const noexcept { return helpRects_; }
    int LastHelp() const noexcept { return lastHelp_; }
    const std::vector<ColourEntry>& Entries() const noexcept { return entries_; }

    // The list's replacement window procedure.
    static ui::LRESULT ListProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam);

protected:
    bool OnInitDialog() override;
    void OnOK() override {}  // the command IDOK (1) is ignored: 1091 is OK

private:
    void SetTexts();
    void ComputeHelpRects();
    void FillColourList(int select);
    void SetWhitenessRange();
    void ShowValue(int sliderId);
    void ApplyEnableRules();
    void ShowHelp(int g);
    void OnCustom();
    void OnOkButton();
    void OnDestroy();

    AdvancedState state_;
    std::vector<ColourEntry> entries_;
    std::filesystem::path listPath_;
    std::uint32_t setupMode_ = 0;
    std::array<HelpRect, kHelpRectCount> helpRects_{};
    int lastHelp_ = kNoHelpShown;
    ui::WNDPROC previousListProc_ = nullptr;
    ui::ComboBox list_;
};

// The colour list beside the library that holds this code.
std::filesystem::path DefaultColourListPath();

}  // namespace advdlg

// The settings page's rules as pure functions of its state: resolution and
// ink codes, the highest Highlight and White Enhance, which controls are
// enabled and shown, the value texts, hover-help ids, the advanced record's
// defaults and context words, the settings record built from the page, and
// the banner's geometry on Unidrv's page.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "drvcommon/advdlgparam.h"
#include "drvcommon/oemdev.h"
#include "drvcommon/settingsrules.h"
#include "ui/types.h"

namespace drvui {

// ---- Control ids of template 101 ---------------------------------------------------------
namespace id {
inline constexpr int kPlatenList = 1006;
inline constexpr int kPlatenHeightList = 1009;
inline constexpr int kInkList = 1069;
inline constexpr int kModeLabel = 1102;
inline constexpr int kNormal = 1071;
inline constexpr int kEco = 1072;
inline constexpr int kRes1200 = 1096;
inline constexpr int kRes1200HQ = 1097;
inline constexpr int kRes900 = 1098;
inline constexpr int kRes600 = 1099;
inline constexpr int kInkHeading = 1014;
inline constexpr int kSliderLabel = 1015;
inline constexpr int kHighlight = 1035;
inline constexpr int kInkVolume = 1036;
inline constexpr int kValue1038 = 1038;
inline constexpr int kMask = 1050;
inline constexpr int kDoublePrinting = 1051;
inline constexpr int kValue1053 = 1053;
inline constexpr int kPrintTime = 1056;
inline constexpr int kMaxWhite = 1059;
inline constexpr int kBackgroundBlack = 1060;
inline constexpr int kTwoLayer = 1061;
inline constexpr int kTwoLayerSpan = 1062;
inline constexpr int kMultiplePass = 1063;
inline constexpr int kHelp = 1064;
inline constexpr int kDefault = 1066;
inline constexpr int kAdvanced = 1067;
inline constexpr int kTwoLayerValue = 1076;
inline constexpr int kPause = 1077;
inline constexpr int kPauseSpan = 1078;
inline constexpr int kPauseValue = 1080;
inline constexpr int kFluid = 1111;
inline constexpr int kFluidValue = 1112;
inline constexpr int kWhiteEnhance = 1114;
inline constexpr int kWhiteEnhanceValue = 1115;
inline constexpr int kAntiblur = 1124;
inline constexpr int kAntiblurValue = 1125;
}  // namespace id

// ---- Codes -----------------------------------------------------------------------------
// The checked resolution button (0: none) to the resolution code: 1096 -> 1,
// 1097 -> 4, 1098 -> 2, 1099 -> 3; none -> 1.
int ResolutionOfButton(int buttonId);
// The code to its button: 1 -> 1096, 2 -> 1098, 3 -> 1099, 4 -> 1097; 0 for any other.
int ButtonOfResolution(int resolution);

inline bool WhiteUsed(int ink) { return ink == 0 || ink == 1; }
// Ink choice 0, 1, 2, 3 -> the settings record's inkSelect 2, 1, 0, 3.
std::uint8_t InkSelectOf(int ink);

// ---- What the page holds ---------------------------------------------------------------
struct PageState {
    int ink = 0;                 // list 1069
    bool eco = false;            // 1072 checked
    int resolutionButton = id::kRes1200;  // the checked button, 0 for none
    bool hqFlag = false;         // the user chose HQ
    int fluid = 2;               // 1111
    int highlight = 5;           // 1035
    int highlightKept = 5;
    int inkVolumeSlider = 10;    // 1036 position: 10 minus OEMDEV.inkVolume
    int mask = 3;                // 1050
    int doublePrinting = 1;      // 1051
    int whiteEnhance = 0;        // 1114
    int antiblur = 0;            // 1124
    bool twoLayer = false;       // 1061
    int twoLayerSpan = 20;       // 1062
    bool pause = false;          // 1077
    int pauseSpan = 20;          // 1078
    bool backgroundBlack = false;  // 1060
    bool multiplePass = false;   // 1063
    bool multiplePassKept = false;
    int platenHeightItem = 0;    // list 1009
    bool roll = false;           // the developer block selects roll
};

// The developer block selects roll: valid (marker 1784) and its words at 764
// and 2540 non-zero.
bool RollFromDeveloperBlock(const OEMDEV& dev);

// ---- UpdateControlStates -----------------------------------------------------------------
struct ControlPlan {
    std::vector<std::pair<int, bool>> enable;  // in the order the rules set them
    std::vector<std::pair<int, bool>> show;
    std::uint32_t inkHeadingText = 0;  // string for 1014
    std::uint32_t sliderLabelText = 0; // string for 1015
    int highestHighlight = 0;          // m
    int highestWhiteEnhance = 0;       // w
    bool enabled(int control) const;   // the last setting for the control (true when not set)
    bool shown(int control) const;
};

// Applies the rules to `state` (the checked resolution, Highlight, White
// Enhance and antiblur may change) and returns what the controls become.
ControlPlan UpdateControlStates(PageState& state);

// ---- Values and texts ----------------------------------------------------------------------
// White Enhance / 2: "4" when even, "1.5" when odd.
std::u16string WhiteEnhanceText(int whiteEnhance);
// `prefix` (string 317, "x ") then t / 100 with no, one or two decimals as t
// is a multiple of 100, of 10, or neither; each part cut to 15 characters.
std::u16string PrintTimeText(std::u16string_view prefix, std::int32_t t);
// `format` (string 319, "%d %%") with %d the value and %% a percent sign;
// no other directive is read (the text comes from a string table).
std::u16string MaxWhiteText(std::u16string_view format, std::uint32_t value);
// 1038: Highlight when white is used, else the Ink Volume; 1053: Mask, else
// Double Printing.
int Value1038(const PageState& s);
int Value1053(const PageState& s);

// ---- Settings ------------------------------------------------------------------------------
// BuildPageSettings: the settings record from the page, after the rules.
YMJobSettings BuildPageSettings(const PageState& s, const AdvancedDlgParam& adv);

// Load: OEMDEV into the page's state (after Mask 0 -> 3) and the advanced record
// (+0 .. +24 zero).
PageState LoadPageState(OEMDEV& dev);
AdvancedDlgParam LoadAdvanced(const OEMDEV& dev);
// Save: the page's state and the advanced record into OEMDEV, with Max White
// and the pass count of the built settings, and the fixed reserved words.
void SavePageState(OEMDEV& dev, const PageState& s, const AdvancedDlgParam& adv);

// ResetToDefaults: the page's defaults (platen and platen height apart) and
// the advanced defaults.
PageState DefaultPageState(bool roll);
AdvancedDlgParam DefaultAdvanced();
// OpenAdvancedDialog step 1: the context words +0 .. +24.
void SetContextWords(AdvancedDlgParam& adv, const PageState& s);

// ---- Developer dialog record -----------------------------------------------------------------
struct DeveloperDialogInfo {
    std::int32_t inkSelect;         // +0 of the page's settings record
    std::int32_t zero4;
    std::int32_t zero8;
    std::int32_t resolution;        // +12 of the settings record
    std::int32_t backgroundBlack;   // +16 "Use background black color" checked
    std::int32_t advanced64;        // +20 .. +36: AdvancedDlgParam +64, +28, +36, +52, +56
    std::int32_t transparentColorOn;
    std::int32_t transparentColor;
    std::int32_t tolerance;
    std::int32_t chokeWidth;
    std::int32_t maxWhite;          // +40 GetMaxWhite of the settings record
};
static_assert(std::is_standard_layout_v<DeveloperDialogInfo>);
static_assert(sizeof(DeveloperDialogInfo) == 44);
static_assert(offsetof(DeveloperDialogInfo, resolution) == 12);
static_assert(offsetof(DeveloperDialogInfo, backgroundBlack) == 16);
static_assert(offsetof(DeveloperDialogInfo, advanced64) == 20);
static_assert(offsetof(DeveloperDialogInfo, tolerance) == 32);
static_assert(offsetof(DeveloperDialogInfo, chokeWidth) == 36);
static_assert(offsetof(DeveloperDialogInfo, maxWhite) == 40);

DeveloperDialogInfo MakeDeveloperDialogInfo(const PageState& s, const AdvancedDlgParam& adv);

// ---- Hover help ----------------------------------------------------------------------------
inline constexpr int kHelpCount = 40;
inline constexpr int kNoHelp = 41;
// The controls of help rectangle g (empty for unused g).
const std::vector<int>& HelpControls(int g);
// An unused rectangle holds no point.
inline constexpr ui::Rect kUnusedHelpRect{999, 999, -1, -1};
// The first g whose rectangle holds p; -1 for none.
int HelpIndexAt(const std::array<ui::Rect, kHelpCount>& rects, ui::Point p);
// The help index after the ink rules: -1 for none (g >= 20 at ink 1), g + 20
// for 12 <= g <= 38 at ink 2 or 3.
int HelpIndexForInk(int g, int ink);
// The string of help index g: 330 + g.
inline std::uint32_t HelpStringId(int g) { return 330u + static_cast<std::uint32_t>(g); }

// ---- Banner on Unidrv's page ---------------------------------------------------------------
// The four text lines from the client rectangles A (1221) and B (1222).
std::array<ui::Rect, 4> BannerLines(const ui::Rect& a, const ui::Rect& b);

}  // namespace drvui

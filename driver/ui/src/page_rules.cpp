/*
 * Holds the Main Setting page's rules as plain functions over a PageState and an AdvancedDlgParam,
 * with no window calls. LoadPageState and LoadAdvanced read an OEMDEV, and UpdateControlStates
 * then turns the state into a ControlPlan of enable and show entries. It also rewrites the state's
 * resolution, Highlight, White Enhance and antiblur values so they stay within what the plan
 * allows. BuildPageSettings and SavePageState carry the state back out, as job settings or into
 * the OEMDEV. Text formatting, help-area lookup and the banner layout are kept here too.
 */
#include "page_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/number_text.h"

namespace drvui {

namespace {

// Control groups of template 101.
const std::vector<int> kWhiteBlock = {1026, 1027, 1028, 1029, 1030, 1031, 1032, 1035, 1039, 1041, 1042, 1043,
                                      1044, 1045, 1050, 1054, 1055, 1056, 1057, 1058, 1059, 1061, 1089, 1090,
                                      1091, 1092, 1093, 1094, 1095, 1068, 1062, 1075, 1076};
// Shown only when white is not used, the opposite of kWhiteBlock.
const std::vector<int> kColorBlock = {1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1024,
                                      1025, 1036, 1040, 1046, 1047, 1048, 1049, 1051};
// Shown only for ink 0, so any other ink hides the whole group.
const std::vector<int> kColorWhiteBlock = {1113, 1114, 1115, 1116, 1117, 1118, 1119, 1120, 1121, 1122, 1123,
                                           1124, 1125, 1126, 1127, 1128, 1129, 1077, 1081, 1082, 1084, 1085,
                                           1086, 1087, 1088, 1074, 1078, 1079, 1080, 1060};
// Lies inside kColorBlock and is enabled only at resolution 1 or 4.
const std::vector<int> kDoublePrinting = {1040, 1046, 1047, 1048, 1049, 1051};
// Lies inside kWhiteBlock and is enabled only with Two Layer checked at a full resolution.
const std::vector<int> kTwoLayerInterval = {1089, 1090, 1091, 1092, 1093, 1094, 1095, 1068, 1062, 1075, 1076};
// Lies inside kColorWhiteBlock and follows the Pause check at a full resolution.
const std::vector<int> kPauseInterval = {1081, 1082, 1084, 1085, 1086, 1087, 1088, 1074, 1078, 1079, 1080};

// Widens each byte to one char16_t, so it is only right for ASCII text such as the digits from
// std::to_string.
std::u16string Ascii(const char* s) { return std::u16string(s, s + std::strlen(s)); }

// PrintTimeText cuts the prefix and the number separately, so its result can reach 30 units.
std::u16string Cut15(std::u16string s) {
    if (s.size() > 15) s.resize(15);
    return s;
}

}  // namespace

// The default also maps button 0 to resolution 1, so a page with no radio checked saves and builds
// as 1.
int ResolutionOfButton(int buttonId) {
    switch (buttonId) {
        case id::kRes1200HQ: return 4;
        case id::kRes900: return 2;
        case id::kRes600: return 3;
        default: return 1;  // 1096, or none checked
    }
}

// An out-of-range stored resolution gives 0, which ResolutionOfButton reads back as 1.
int ButtonOfResolution(int resolution) {
    switch (resolution) {
        case 1: return id::kRes1200;
        case 2: return id::kRes900;
        case 3: return id::kRes600;
        case 4: return id::kRes1200HQ;
        default: return 0;
    }
}

// Reverses inks 0 to 2 (0→2, 2→0, 1 stays 1), and ink 3 or any other value gives 3.
std::uint8_t InkSelectOf(int ink) {
    switch (ink) {
        case 0: return 2;
        case 1: return 1;
        case 2: return 0;
        default: return 3;
    }
}

// True only when the block is valid and both its enable and roll words are nonzero.
bool RollFromDeveloperBlock(const OEMDEV& dev) {
    return debugblock::DebugBlockValid(dev) && debugblock::Int32At(dev, debugblock::kEnable) != 0 &&
           debugblock::Int32At(dev, debugblock::kRoll) != 0;
}

// Scans from the back, so the last entry for a control wins, and an unlisted control counts as
// enabled.
bool ControlPlan::enabled(int control) const {
    for (auto it = enable.rbegin(); it != enable.rend(); ++it) {
        if (it->first == control) return it->second;
    }
    return true;
}

// Same rule as enabled: the last entry wins, and an unlisted control is shown.
bool ControlPlan::shown(int control) const {
    for (auto it = show.rbegin(); it != show.rend(); ++it) {
        if (it->first == control) return it->second;
    }
    return true;
}

// The order of the steps matters. The resolution is settled before r is read, Highlight is clamped
// before w is derived, and White Enhance is clamped before it bounds the antiblur value.
ControlPlan UpdateControlStates(PageState& s) {
    ControlPlan plan;
    const auto enable = [&plan](const std::vector<int>& ids, bool on) {
        for (int c : ids) plan.enable.emplace_back(c, on);
    };
    const auto show = [&plan](const std::vector<int>& ids, bool on) {
        for (int c : ids) plan.show.emplace_back(c, on);
    };
    const bool white = WhiteUsed(s.ink);
    // 1. The mode radios only for colour and white.
    enable({id::kModeLabel, id::kNormal, id::kEco}, s.ink == 0);
    // 2. The blocks.
    show(kWhiteBlock, white);
    show(kColorBlock, !white);
    show(kColorWhiteBlock, s.ink == 0);
    // Multiple Pass is shown for every ink but 1.
    show({id::kMultiplePass}, s.ink != 1);
    // 3. Labels.
    plan.inkHeadingText = white ? 311 : 312;
    plan.sliderLabelText = white ? 313 : 314;
    // 4. HQ needs white ink.
    enable({id::kRes1200HQ}, white);
    // With white in use, the HQ flag forces HQ. Without white, a selected HQ falls back to
    // kRes1200, so a disabled HQ radio never stays selected.
    if (white && s.hqFlag) {
        s.resolutionButton = id::kRes1200HQ;
    } else if (!white && s.resolutionButton == id::kRes1200HQ) {
        s.resolutionButton = id::kRes1200;
    }
    // 5-7. The full resolutions allow double printing and the pauses.
    const int r = ResolutionOfButton(s.resolutionButton);
    // True for kRes1200 (or no radio, which counts as 1) and for HQ.
    const bool f = r == 1 || r == 4;
    enable(kDoublePrinting, f);
    // 1052 and the 1053 value stay usable at a lower resolution as long as white is in use.
    enable({1052, id::kValue1053}, f || white);
    enable({id::kTwoLayer}, f);
    enable(kTwoLayerInterval, s.twoLayer && f);
    enable({id::kPause}, f);
    enable(kPauseInterval, s.pause && f);
    // 8. The highest Highlight.
    int m = 1;
    // Roll overrides the resolution. Otherwise kRes1200 gives 9, or 13 with Two Layer, HQ gives 5,
    // 900 gives 3, and 600 keeps 1.
    if (s.roll) {
        m = 13;
    } else if (r == 1) {
        m = s.twoLayer ? 13 : 9;
    } else if (r == 4) {
        m = 5;
    } else if (r == 2) {
        m = 3;
    }
    plan.highestHighlight = m;
    // With m = 9, buttons 1027 to 1030 are enabled (9 > 2, 4, 6, 8), while 1031 (needs > 10) and
    // 1032 (needs > 12) are disabled.
    for (int k = 0; k < 6; ++k) {  // "3" .. "13" enabled when m exceeds 2, 4, ... 12
        plan.enable.emplace_back(1027 + k, m > 2 * (k + 1));
    }
    // Highlight is only lowered here and is given no lower bound.
    s.highlight = std::min(s.highlight, m);
    // 9. White Enhance takes what Highlight leaves, in half steps.
    const int w = 2 * (m - s.highlight);
    plan.highestWhiteEnhance = w;
    for (int k = 0; k < 6; ++k) {  // "2" (1117) .. "12" (1122) enabled when w exceeds 0, 4, ... 20
        plan.enable.emplace_back(1117 + k, w > 4 * k);
    }
    s.whiteEnhance = std::clamp(s.whiteEnhance, 0, std::max(w, 0));
    // 10. The antiblur width stays within White Enhance.
    const int e = s.whiteEnhance;
    // Antiblur needs at least 1 White Enhance step, 1128 needs 2 and 1129 needs 3, and the
    // antiblur value is then cut to at most e.
    enable({1126, 1127, 1123, id::kAntiblur, id::kAntiblurValue}, e > 0);
    enable({1128}, e > 1);
    enable({1129}, e > 2);
    s.antiblur = std::min(s.antiblur, e);
    return plan;
}

std::u16string WhiteEnhanceText(int whiteEnhance) {
    // White Enhance counts half steps: 5 gives 2.5 with one decimal, and 4 gives 2 with none.
    return qz::FixedText16(whiteEnhance / 2.0, whiteEnhance % 2 == 0 ? 0 : 1);
}

std::u16string PrintTimeText(std::u16string_view prefix, std::int32_t t) {
    // t is in hundredths: 300 gives 3, 250 gives 2.5 and 1234 gives 12.34, keeping only the
    // decimals that are nonzero.
    const std::u16string number = qz::FixedText16(t / 100.0, t % 100 == 0 ? 0 : t % 10 == 0 ? 1 : 2);
    return Cut15(std::u16string(prefix)) + Cut15(number);
}

// A small printf-style replacement. "%%" becomes "%", and each "%d" becomes the decimal value, so
// "Max %d%%" with 40 gives "Max 40%". Any other "%" sequence, or a trailing "%", is copied as it
// stands.
std::u16string MaxWhiteText(std::u16string_view format, std::uint32_t value) {
    std::u16string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size()) {
            if (format[i + 1] == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if (format[i + 1] == u'd') {
                out += Ascii(std::to_string(value).c_str());
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

// Control 1038 shows Highlight when white is in use and the ink volume slider otherwise. Value1053
// makes the same switch between Mask and Double Printing.
int Value1038(const PageState& s) { return WhiteUsed(s.ink) ? s.highlight : s.inkVolumeSlider; }
int Value1053(const PageState& s) { return WhiteUsed(s.ink) ? s.mask : s.doublePrinting; }

// Starts from MakeJobSettings, copies the page values and then the advanced values, and only then
// runs ApplySettingRules, so its adjustments apply to the final mix. Each static_cast narrows a
// value to one byte, and values outside 0 to 255 wrap.
YMJobSettings BuildPageSettings(const PageState& s, const AdvancedDlgParam& adv) {
    YMJobSettings j = MakeJobSettings();
    j.withRoll = s.roll ? 2 : 0;
    j.inkSelect = InkSelectOf(s.ink);
    j.finishingFluid = static_cast<std::uint8_t>(s.fluid);
    j.resolution = static_cast<std::uint8_t>(ResolutionOfButton(s.resolutionButton));
    j.ecoMode = s.eco ? 1 : 0;
    j.highlight = static_cast<std::uint8_t>(s.highlight);
    j.mask = static_cast<std::uint8_t>(s.mask);
    j.inkVolume = static_cast<std::uint8_t>(s.inkVolumeSlider);
    j.doublePrinting = static_cast<std::uint8_t>(s.doublePrinting);
    j.whiteEnhance = static_cast<std::uint8_t>(s.whiteEnhance);
    j.antiblurWidth = static_cast<std::uint8_t>(s.antiblur);
    j.twoLayerWhite = s.twoLayer ? 1 : 0;
    j.twoLayerWhiteSpan = static_cast<std::uint8_t>(s.twoLayerSpan);
    j.whiteColorPause = s.pause ? 1 : 0;
    j.whiteColorPauseSpan = static_cast<std::uint8_t>(s.pauseSpan);
    j.backgroundBlack = s.backgroundBlack ? 1 : 0;
    j.colorMultiplePass = s.multiplePass ? 1 : 0;
    j.transparentColorOn = adv.transparentColorOn;
    j.transparentColor = adv.transparentColor;
    j.minimumWhiteness = static_cast<std::uint8_t>(adv.minimumWhiteness);
    j.chokeWidth = static_cast<std::uint8_t>(adv.chokeWidth);
    j.saturation = static_cast<std::uint8_t>(adv.saturation);
    j.brightness = static_cast<std::uint8_t>(adv.brightness);
    j.contrast = static_cast<std::uint8_t>(adv.contrast);
    j.balanceCyan = adv.balanceCyan;
    j.balanceMagenta = adv.balanceMagenta;
    j.balanceYellow = adv.balanceYellow;
    j.balanceBlack = adv.balanceBlack;
    j.uniDirectional = adv.uniDirectional;
    ApplySettingRules(j);
    return j;
}

PageState LoadPageState(OEMDEV& dev) {
    // Each stored value as the device mode's ranges bring it in.
    const auto in = [&dev](std::int32_t OEMDEV::*field) { return CheckedValue(dev, field); };
    PageState s;
    // Item 0 means no platen height is set, and otherwise the item is the stored height plus one,
    // so height 0 gives item 1.
    s.platenHeightItem = in(&OEMDEV::platenHeightSet) != 0 ? in(&OEMDEV::platenHeight) + 1 : 0;
    s.ink = static_cast<int>(InkChoiceOf(dev));
    s.fluid = in(&OEMDEV::finishingFluid);
    s.eco = dev.ecoMode != 0;
    s.resolutionButton = ButtonOfResolution(in(&OEMDEV::resolution));
    s.hqFlag = false;
    s.backgroundBlack = dev.backgroundBlack != 0;
    s.doublePrinting = in(&OEMDEV::doublePrinting);
    s.whiteEnhance = in(&OEMDEV::whiteEnhance);
    s.antiblur = in(&OEMDEV::antiblurWidth);
    s.multiplePass = dev.colorMultiplePass != 0;
    s.multiplePassKept = dev.colorMultiplePassKept != 0;
    s.twoLayer = dev.twoLayerWhite != 0;
    s.twoLayerSpan = in(&OEMDEV::twoLayerWhiteSpan);
    s.pause = dev.whiteColorPause != 0;
    s.pauseSpan = in(&OEMDEV::whiteColorPauseSpan);
    // A zero Mask is written back as 3 before it is read, so the device mode itself changes on
    // load.
    if (dev.mask == 0) {
        dev.mask = 3;
    }
    s.mask = in(&OEMDEV::mask);
    s.highlight = in(&OEMDEV::highlight);
    s.highlightKept = in(&OEMDEV::highlightKept);
    // The slider runs opposite to the stored value, so an ink volume of 3 shows as 7.
    s.inkVolumeSlider = 10 - in(&OEMDEV::inkVolume);
    // The reset clears the stored ink volume only after the slider has read it, so this load still
    // shows the old value.
    if (dev.inkVolumeReset == 1) {
        dev.inkVolume = 0;
    }
    s.roll = RollFromDeveloperBlock(dev);
    return s;
}

// colorListIndex and the reserved words are copied without CheckedValue, while every other field
// goes through it.
AdvancedDlgParam LoadAdvanced(const OEMDEV& dev) {
    const auto in = [&dev](std::int32_t OEMDEV::*field) { return CheckedValue(dev, field); };
    AdvancedDlgParam a{};
    a.transparentColorOn = in(&OEMDEV::transparentColorOn);
    a.colorListIndex = dev.colorListIndex;
    a.transparentColor = in(&OEMDEV::transparentColor);
    a.customColorSelected = in(&OEMDEV::customColorSelected);
    a.customColorPresent = in(&OEMDEV::customColorPresent);
    a.customColor = in(&OEMDEV::customColor);
    a.tolerance = in(&OEMDEV::tolerance);
    a.chokeWidth = in(&OEMDEV::chokeWidth);
    a.minimumWhiteness = in(&OEMDEV::minimumWhiteness);
    a.reserved64 = dev.reservedAdvanced2564;
    a.saturation = in(&OEMDEV::saturation);
    a.brightness = in(&OEMDEV::brightness);
    a.contrast = in(&OEMDEV::contrast);
    a.balanceCyan = in(&OEMDEV::balanceCyan);
    a.balanceMagenta = in(&OEMDEV::balanceMagenta);
    a.balanceYellow = in(&OEMDEV::balanceYellow);
    a.balanceBlack = in(&OEMDEV::balanceBlack);
    a.reserved96 = dev.reservedAdvanced2556;
    a.reserved100 = dev.reservedAdvanced2560;
    a.uniDirectional = in(&OEMDEV::uniDirectional);
    return a;
}

// Mirrors LoadPageState: the platen item minus one becomes the height, ink is clamped to 0 to 3,
// and the slider is inverted back. Roll and inkVolumeReset are not written.
void SavePageState(OEMDEV& dev, const PageState& s, const AdvancedDlgParam& a) {
    dev.platenHeightSet = s.platenHeightItem > 0 ? 1 : 0;
    dev.platenHeight = s.platenHeightItem > 0 ? s.platenHeightItem - 1 : 0;
    SetInkChoice(dev, static_cast<InkChoice>(std::clamp(s.ink, 0, 3)));
    dev.reserved2568 = 0;
    dev.reserved2552 = 0;
    dev.reserved388 = 1;
    dev.reserved676 = 1;
    dev.ecoMode = s.eco ? 1 : 0;
    dev.twoLayerWhite = s.twoLayer ? 1 : 0;
    dev.twoLayerWhiteSpan = s.twoLayerSpan;
    dev.whiteColorPause = s.pause ? 1 : 0;
    dev.whiteColorPauseSpan = s.pauseSpan;
    dev.backgroundBlack = s.backgroundBlack ? 1 : 0;
    dev.colorMultiplePass = s.multiplePass ? 1 : 0;
    dev.colorMultiplePassKept = s.multiplePassKept ? 1 : 0;
    dev.resolution = ResolutionOfButton(s.resolutionButton);
    dev.mask = s.mask;
    dev.highlight = s.highlight;
    dev.highlightKept = s.highlightKept;
    dev.inkVolume = 10 - s.inkVolumeSlider;
    dev.doublePrinting = s.doublePrinting;
    // maxWhite and passCount come from the same state after ApplySettingRules, so they match the
    // settings that BuildPageSettings would send.
    const YMJobSettings j = BuildPageSettings(s, a);
    dev.maxWhite = static_cast<std::int32_t>(GetMaxWhite(j));
    dev.passCount = GetPassCount(j);
    dev.whiteEnhance = s.whiteEnhance;
    dev.antiblurWidth = s.antiblur;
    dev.finishingFluid = s.fluid;
    dev.transparentColorOn = a.transparentColorOn;
    dev.colorListIndex = a.colorListIndex;
    dev.transparentColor = a.transparentColor;
    dev.customColorSelected = a.customColorSelected;
    dev.customColorPresent = a.customColorPresent;
    dev.customColor = a.customColor;
    dev.tolerance = a.tolerance;
    dev.chokeWidth = a.chokeWidth;
    dev.minimumWhiteness = a.minimumWhiteness;
    dev.reservedAdvanced2564 = a.reserved64;
    dev.saturation = a.saturation;
    dev.brightness = a.brightness;
    dev.contrast = a.contrast;
    dev.balanceCyan = a.balanceCyan;
    dev.balanceMagenta = a.balanceMagenta;
    dev.balanceYellow = a.balanceYellow;
    dev.balanceBlack = a.balanceBlack;
    dev.reservedAdvanced2556 = a.reserved96;
    dev.reservedAdvanced2560 = a.reserved100;
    dev.uniDirectional = a.uniDirectional;
}

PageState DefaultPageState(bool roll) {
    // Roll is the only value that differs from the member defaults.
    PageState s;  // the member defaults are the page's defaults
    s.roll = roll;
    return s;
}

AdvancedDlgParam DefaultAdvanced() {
    // Value-initialised, so every field not set below, such as the transparent colour and the four
    // balances, starts at zero.
    AdvancedDlgParam a{};
    a.tolerance = 31;
    a.chokeWidth = 2;
    a.minimumWhiteness = 1;
    a.saturation = 5;
    a.brightness = 5;
    a.contrast = 5;
    return a;
}

void SetContextWords(AdvancedDlgParam& a, const PageState& s) {
    a.whiteUsed = WhiteUsed(s.ink) ? 1 : 0;
    a.colorUsed = s.ink != 1 ? 1 : 0;
    a.unused8 = 0;
    a.blackOnly = s.ink == 3 ? 1 : 0;
    a.backgroundBlackOff = s.backgroundBlack ? 0 : 1;
    // Unlike ResolutionOfButton, a resolutionButton of 0 gives 0 here.
    a.fullResolution = s.resolutionButton == id::kRes1200 || s.resolutionButton == id::kRes1200HQ ? 1 : 0;
    a.ecoMode = s.eco ? 1 : 0;
}

DeveloperDialogInfo MakeDeveloperDialogInfo(const PageState& s, const AdvancedDlgParam& a) {
    // Reading inkSelect, resolution and maxWhite from the built settings carries over any change
    // that ApplySettingRules makes.
    const YMJobSettings j = BuildPageSettings(s, a);
    DeveloperDialogInfo info{};
    info.inkSelect = j.inkSelect;
    info.resolution = j.resolution;
    info.backgroundBlack = s.backgroundBlack ? 1 : 0;
    info.advanced64 = a.reserved64;
    info.transparentColorOn = a.transparentColorOn;
    info.transparentColor = a.transparentColor;
    info.tolerance = a.tolerance;
    info.chokeWidth = a.chokeWidth;
    info.maxWhite = static_cast<std::int32_t>(GetMaxWhite(j));
    return info;
}

const std::vector<int>& HelpControls(int g) {
    // Built once on first use. t[39] is assigned, so kHelpCount has to exceed 39, and indexes left
    // unset give an empty list.
    static const std::array<std::vector<int>, kHelpCount> table = [] {
        std::array<std::vector<int>, kHelpCount> t{};
        t[2] = {1005, 1006};
        t[3] = {1102, 1072};
        t[4] = {1007, 1099};
        t[5] = {1010, 1069};
        t[6] = {1067};
        t[7] = {1066};
        t[9] = {1008, 1009};
        t[11] = {1106, 1107, 1112};
        t[12] = {1014};
        t[13] = {1015, 1025, 1037};
        t[14] = {1039, 1052};
        t[15] = {1054, 1055};
        t[16] = {1057, 1058};
        t[17] = {1061};
        t[18] = {1068, 1075, 1089};
        t[20] = {1077};
        t[21] = {1074, 1079, 1081};
        t[22] = {1060};
        t[24] = {1113, 1115, 1116};
        t[25] = {1123, 1125, 1126};
        t[39] = {1063};
        return t;
    }();
    static const std::vector<int> none;
    // An out-of-range g returns a static empty list, so the returned reference stays valid for the
    // whole program.
    return g >= 0 && g < kHelpCount ? table[static_cast<std::size_t>(g)] : none;
}

// The lowest index whose rectangle holds p wins where areas overlap. An empty rectangle never
// matches, and -1 means no area.
int HelpIndexAt(const std::array<ui::Rect, kHelpCount>& rects, ui::Point p) {
    for (int g = 0; g < kHelpCount; ++g) {
        const ui::Rect& r = rects[static_cast<std::size_t>(g)];
        // Windows' PtInRect: right and bottom lie outside.
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
            return g;
        }
    }
    return -1;
}

int HelpIndexForInk(int g, int ink) {
    if (g < 0) return -1;
    // For ink 1, every group from 20 up has no help. For inks 2 and 3, groups 12 to 38 move up by
    // 20, so group 13 with ink 2 gives 33, while ink 0 keeps g as it is.
    if (g >= 20 && ink == 1) return -1;
    if (g >= 12 && g <= 38 && (ink == 2 || ink == 3)) g += 20;
    return g;
}

// Four stacked lines start 60 below a and 6 to the left of a and b, each hA high, with gaps of
// hA+4, hB+4 and hA+4. For a.top 10, hA 20 and hB 30, the tops are 70, 94, 128 and 152.
std::array<ui::Rect, 4> BannerLines(const ui::Rect& a, const ui::Rect& b) {
    const int hA = a.Height();
    const int hB = b.Height();
    std::array<ui::Rect, 4> lines{};
    ui::Rect line{a.left - 6, a.top + 60, b.right - 6, a.top + 60 + hA};
    lines[0] = line;
    const int steps[3] = {hA + 4, hB + 4, hA + 4};
    for (int k = 0; k < 3; ++k) {
        line.Offset(0, steps[k]);
        lines[static_cast<std::size_t>(k) + 1] = line;
    }
    return lines;
}

}  // namespace drvui

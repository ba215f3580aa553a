// AdvancedDlgParam: the record the settings page hands to the advanced
// dialog library (advdlg.dll, export AdvancedDlg) by pointer. It crosses a
// module boundary, so its layout is fixed: 27 int32, 108 bytes.
//
// +0 .. +24 are context words the page fills before the call and the dialog
// only reads; +28 .. +104 are the advanced values, read by the dialog and
// written back only when the user ends it with OK.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct AdvancedDlgParam {
    // ---- Context (page -> dialog) ---------------------------------------------
    std::int32_t whiteUsed;            // +0  ink choice "Color+White" or "White Only"
    std::int32_t colorUsed;            // +4  ink choice other than "White Only"
    std::int32_t unused8;              // +8  always 0
    std::int32_t blackOnly;            // +12 ink choice "Black Only"
    std::int32_t backgroundBlackOff;   // +16 "Use background black color" is off
    std::int32_t fullResolution;       // +20 1200 x 1200 or 1200 x 1200 HQ
    std::int32_t ecoMode;              // +24
    // ---- Advanced values (both ways) ------------------------------------------------
    std::int32_t transparentColorOn;   // +28
    std::int32_t colorListIndex;       // +32 selected item of the colour list
    std::int32_t transparentColor;     // +36 0x00BBGGRR
    std::int32_t customColorSelected;  // +40
    std::int32_t customColorPresent;   // +44
    std::int32_t customColor;          // +48 0x00BBGGRR, 0 when none
    std::int32_t tolerance;            // +52 "Tolerance" plus 1; 0 means 31
    std::int32_t chokeWidth;           // +56 0-10
    std::int32_t minimumWhiteness;     // +60 0-6
    std::int32_t reserved64;           // +64 written 0 by the dialog
    std::int32_t saturation;           // +68 0-40
    std::int32_t brightness;           // +72 0-40
    std::int32_t contrast;             // +76 0-40
    std::int32_t balanceCyan;          // +80 -5..5
    std::int32_t balanceMagenta;       // +84
    std::int32_t balanceYellow;        // +88
    std::int32_t balanceBlack;         // +92
    std::int32_t reserved96;           // +96 written 0 by the dialog
    std::int32_t reserved100;          // +100 written 0 by the dialog
    std::int32_t uniDirectional;       // +104
};

static_assert(std::is_standard_layout_v<AdvancedDlgParam>);
static_assert(std::is_trivially_copyable_v<AdvancedDlgParam>);
static_assert(sizeof(AdvancedDlgParam) == 108, "AdvancedDlgParam is 27 int32");
static_assert(offsetof(AdvancedDlgParam, whiteUsed) == 0);
static_assert(offsetof(AdvancedDlgParam, colorUsed) == 4);
static_assert(offsetof(AdvancedDlgParam, unused8) == 8);
static_assert(offsetof(AdvancedDlgParam, blackOnly) == 12);
static_assert(offsetof(AdvancedDlgParam, backgroundBlackOff) == 16);
static_assert(offsetof(AdvancedDlgParam, fullResolution) == 20);
static_assert(offsetof(AdvancedDlgParam, ecoMode) == 24);
static_assert(offsetof(AdvancedDlgParam, transparentColorOn) == 28);
static_assert(offsetof(AdvancedDlgParam, colorListIndex) == 32);
static_assert(offsetof(AdvancedDlgParam, transparentColor) == 36);
static_assert(offsetof(AdvancedDlgParam, customColorSelected) == 40);
static_assert(offsetof(AdvancedDlgParam, customColorPresent) == 44);
static_assert(offsetof(AdvancedDlgParam, customColor) == 48);
static_assert(offsetof(AdvancedDlgParam, tolerance) == 52);
static_assert(offsetof(AdvancedDlgParam, chokeWidth) == 56);
static_assert(offsetof(AdvancedDlgParam, minimumWhiteness) == 60);
static_assert(offsetof(AdvancedDlgParam, reserved64) == 64);
static_assert(offsetof(AdvancedDlgParam, saturation) == 68);
static_assert(offsetof(AdvancedDlgParam, brightness) == 72);
static_assert(offsetof(AdvancedDlgParam, contrast) == 76);
static_assert(offsetof(AdvancedDlgParam, balanceCyan) == 80);
static_assert(offsetof(AdvancedDlgParam, balanceMagenta) == 84);
static_assert(offsetof(AdvancedDlgParam, balanceYellow) == 88);
static_assert(offsetof(AdvancedDlgParam, balanceBlack) == 92);
static_assert(offsetof(AdvancedDlgParam, reserved96) == 96);
static_assert(offsetof(AdvancedDlgParam, reserved100) == 100);
static_assert(offsetof(AdvancedDlgParam, uniDirectional) == 104);

// The export of advdlg.dll: void AdvancedDlg(AdvancedDlgParam*, LANGID).
using AdvancedDlgProc = void (*)(AdvancedDlgParam* param, std::uint16_t language);
inline constexpr char kAdvancedDlgExport[] = "AdvancedDlg";

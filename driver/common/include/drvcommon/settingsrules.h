// The print settings shared by the settings page and the rendering plug-in:
// the intermediate record YMJobSettings, the consistency rules between
// settings, and the Max White, pass-count and print-time computations. Both
// plug-ins link this one module so that they compute the same results.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// ---- The record -------------------------------------------------------------------
// Packed: no padding between fields. Byte fields are uint8_t, the others int32.
#pragma pack(push, 1)
struct YMJobSettings {
    std::uint8_t reserved0[260];
    std::int32_t copies;
    char jobName[128];
    std::uint8_t withRoll;          // 2 with roll, else 0
    std::uint8_t platenCode;        // row of the renderer's built-in platen table, 0-6
    std::int32_t platenHeightSet;
    std::uint8_t platenHeight;
    std::uint8_t inkSelect;         // 0 colour, 1 white, 2 colour + white, 3 black
    std::uint8_t finishingFluid;    // 0-3
    std::uint8_t resolution;        // 1-4
    std::int32_t ecoMode;
    std::uint8_t inkVolume;         // 1-10, 10 = no reduction
    std::uint8_t doublePrinting;    // 0-3
    std::uint8_t highlight;         // 0-13
    std::uint8_t mask;              // 1-5
    std::uint8_t whiteEnhance;      // 0-24, half steps
    std::uint8_t antiblurWidth;     // 0-3
    std::int32_t twoLayerWhite;
    std::uint8_t twoLayerWhiteSpan;
    std::int32_t whiteColorPause;
    std::uint8_t whiteColorPauseSpan;
    std::int32_t backgroundBlack;
    std::int32_t colorMultiplePass;
    std::int32_t transparentColorOn;
    std::int32_t transparentColor;  // 0x00BBGGRR
    std::uint8_t tolerance;         // 0-50
    std::uint8_t minimumWhiteness;  // 0-6
    std::uint8_t chokeWidth;        // 0-10
    std::uint8_t saturation;        // 0-40
    std::uint8_t brightness;        // 0-40
    std::uint8_t contrast;          // 0-40
    std::int32_t balanceCyan;       // -5..5
    std::int32_t balanceMagenta;
    std::int32_t balanceYellow;
    std::int32_t balanceBlack;
    std::int32_t uniDirectional;
    std::uint8_t outputMode;        // 0-2
    char transferPath[260];
    std::uint8_t hostKind;
    std::uint8_t reserved726[3];
    std::int32_t hostVersion;       // -1: to be looked up
    std::uint8_t reserved733[8];
};
#pragma pack(pop)

static_assert(sizeof(YMJobSettings) == 741, "YMJobSettings is 741 bytes");
static_assert(offsetof(YMJobSettings, reserved0) == 0);
static_assert(offsetof(YMJobSettings, copies) == 260);
static_assert(offsetof(YMJobSettings, jobName) == 264);
static_assert(offsetof(YMJobSettings, withRoll) == 392);
static_assert(offsetof(YMJobSettings, platenCode) == 393);
static_assert(offsetof(YMJobSettings, platenHeightSet) == 394);
static_assert(offsetof(YMJobSettings, platenHeight) == 398);
static_assert(offsetof(YMJobSettings, inkSelect) == 399);
static_assert(offsetof(YMJobSettings, finishingFluid) == 400);
static_assert(offsetof(YMJobSettings, resolution) == 401);
static_assert(offsetof(YMJobSettings, ecoMode) == 402);
static_assert(offsetof(YMJobSettings, inkVolume) == 406);
static_assert(offsetof(YMJobSettings, doublePrinting) == 407);
static_assert(offsetof(YMJobSettings, highlight) == 408);
static_assert(offsetof(YMJobSettings, mask) == 409);
static_assert(offsetof(YMJobSettings, whiteEnhance) == 410);
static_assert(offsetof(YMJobSettings, antiblurWidth) == 411);
static_assert(offsetof(YMJobSettings, twoLayerWhite) == 412);
static_assert(offsetof(YMJobSettings, twoLayerWhiteSpan) == 416);
static_assert(offsetof(YMJobSettings, whiteColorPause) == 417);
static_assert(offsetof(YMJobSettings, whiteColorPauseSpan) == 421);
static_assert(offsetof(YMJobSettings, backgroundBlack) == 422);
static_assert(offsetof(YMJobSettings, colorMultiplePass) == 426);
static_assert(offsetof(YMJobSettings, transparentColorOn) == 430);
static_assert(offsetof(YMJobSettings, transparentColor) == 434);
static_assert(offsetof(YMJobSettings, tolerance) == 438);
static_assert(offsetof(YMJobSettings, minimumWhiteness) == 439);
static_assert(offsetof(YMJobSettings, chokeWidth) == 440);
static_assert(offsetof(YMJobSettings, saturation) == 441);
static_assert(offsetof(YMJobSettings, brightness) == 442);
static_assert(offsetof(YMJobSettings, contrast) == 443);
static_assert(offsetof(YMJobSettings, balanceCyan) == 444);
static_assert(offsetof(YMJobSettings, balanceMagenta) == 448);
static_assert(offsetof(YMJobSettings, balanceYellow) == 452);
static_assert(offsetof(YMJobSettings, balanceBlack) == 456);
static_assert(offsetof(YMJobSettings, uniDirectional) == 460);
static_assert(offsetof(YMJobSettings, outputMode) == 464);
static_assert(offsetof(YMJobSettings, transferPath) == 465);
static_assert(offsetof(YMJobSettings, hostKind) == 725);
static_assert(offsetof(YMJobSettings, reserved726) == 726);
static_assert(offsetof(YMJobSettings, hostVersion) == 729);
static_assert(offsetof(YMJobSettings, reserved733) == 733);

// A record with every byte zero, as both builders start from.
YMJobSettings MakeJobSettings();

// ---- Tables -----------------------------------------------------------------------
// Indexed by highlight or by white step, 0-13.
inline constexpr std::size_t kWhiteSteps = 14;
inline constexpr std::array<std::uint32_t, kWhiteSteps> kMaxWhiteNormal = {
    0, 200, 250, 300, 350, 400, 450, 500, 550, 600, 650, 700, 750, 800};
inline constexpr std::array<std::uint32_t, kWhiteSteps> kMaxWhiteRoll = {
    0, 50, 75, 100, 125, 150, 175, 200, 225, 250, 275, 300, 325, 350};

// White passes by resolution (row 0: a resolution outside 1-4) and white step.
inline constexpr std::array<std::array<std::int32_t, kWhiteSteps>, 5> kWhitePasses = {{
    {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
    {4, 4, 4, 4, 4, 4, 5, 5, 6, 6, 8, 8, 8, 8},
    {3, 3, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8},
    {2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8},
    {4, 4, 4, 4, 4, 4, 5, 5, 6, 6, 8, 8, 8, 8},
}};
// Colour passes by resolution (0: outside 1-4).
inline constexpr std::array<std::int32_t, 5> kColorPasses = {2, 4, 3, 2, 4};

// ---- Computations ---------------------------------------------------------------
// White is used when inkSelect is 1 or 2. Table indexes from a record are
// bounded: a highlight or a white step above 13 reads entry 13, a resolution
// outside 1-4 reads row 0.

// The consistency rules between settings, in place, in their fixed order.
void ApplySettingRules(YMJobSettings& s);
// The "Max White" percentage.
std::uint32_t GetMaxWhite(const YMJobSettings& s);
// The number of print passes.
std::int32_t GetPassCount(const YMJobSettings& s);
// The print time in hundredths of the standard time (100 = colour and white
// at Highlight 5). Reads "SetupMode" of the settings key on every call.
std::int32_t GetPrintTime(const YMJobSettings& s);

/*
 * Tests the job-setting rules and the three figures computed from a YMJobSettings record: pass
 * count, maximum white and print time. Each case builds a zeroed record through Record and lets
 * fill set the fields under test. It then runs ApplySettingRules and compares only the outputs the
 * case names. Some tests skip ApplySettingRules on purpose to reach states the rules would change,
 * such as an uncut white step or a fluid pass with roll. HQ print time depends on the SetupMode
 * registry value, which SetSetupMode writes between calls.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "drvcommon/settingsrules.h"
#include "envhelpers/envhelpers.h"
#include "platform/registry.h"
#include "platform_testing/temp_root.h"

namespace {

// inkSelect codes as these tests use them: colour only, white only, and colour with white.
constexpr std::uint8_t kColor = 0;
constexpr std::uint8_t kWhite = 1;
constexpr std::uint8_t kColorWhite = 2;

// Writes "SetupMode" where the installer puts it (the 32-bit view).
void SetSetupMode(std::uint32_t value) {
    // KEY_WOW64_32KEY opens the 32-bit registry view. ASSERT_EQ in a void helper ends only the
    // helper, and the calling test goes on.
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, envhelpers::kToolsKeyPath, 0,
                                  win::KEY_WRITE | win::KEY_WOW64_32KEY, &key),
              win::ERROR_SUCCESS);
    ASSERT_EQ(win::RegSetValueEx(key, envhelpers::kSetupModeValue, win::REG_DWORD,
                                 reinterpret_cast<const std::uint8_t*>(&value), sizeof value),
              win::ERROR_SUCCESS);
    win::RegCloseKey(key);
}

class SettingsRulesTest : public ::testing::Test {
protected:
    qz::testing::TempRoot root_;
};

// A field's value: gtest binds references, which a packed field cannot take.
template <typename T>
T Val(T v) {
    return v;
}

// A zero record with inkVolume 10, changed by `fill`.
YMJobSettings Record(const std::function<void(YMJobSettings&)>& fill) {
    YMJobSettings s = MakeJobSettings();
    // Before fill runs, inkVolume is the only non-zero field, since MakeJobSettingsIsZero checks
    // the base record.
    s.inkVolume = 10;
    fill(s);
    return s;
}

TEST_F(SettingsRulesTest, MakeJobSettingsIsZero) {
    const YMJobSettings s = MakeJobSettings();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&s);
    // The check is byte by byte, so padding inside the record must be zero as well as every field.
    for (std::size_t i = 0; i < sizeof s; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

// A nullopt expectation skips that computation for the case. check, when set, inspects the record
// after ApplySettingRules.
struct Case {
    const char* name;
    std::function<void(YMJobSettings&)> fill;
    std::optional<std::int32_t> passes;
    std::optional<std::uint32_t> maxWhite;
    std::optional<std::int32_t> printTime;
    std::function<void(const YMJobSettings&)> check = {};  // after the rules
};

TEST_F(SettingsRulesTest, RulesAndComputations) {
    const std::vector<Case> cases = {
        {"C+W res 1 hl 5", [](auto& s) { s.inkSelect = kColorWhite; s.resolution = 1; s.highlight = 5; },
         4, 400, 100},
        {"white enhance 8", [](auto& s) { s.inkSelect = kColorWhite; s.resolution = 1; s.highlight = 5; s.whiteEnhance = 8; },
         6, 600, std::nullopt},
        {"white enhance 8, fluid 2",
         [](auto& s) { s.inkSelect = kColorWhite; s.resolution = 1; s.highlight = 5; s.whiteEnhance = 8; s.finishingFluid = 2; },
         7, std::nullopt, 175},
        {"white only, two layers, fluid 3",
         [](auto& s) { s.inkSelect = kWhite; s.resolution = 1; s.highlight = 13; s.twoLayerWhite = 1; s.finishingFluid = 3; },
         10, std::nullopt, std::nullopt},
        {"colour only res 3 fluid 3", [](auto& s) { s.inkSelect = kColor; s.resolution = 3; s.finishingFluid = 3; },
         3, std::nullopt, std::nullopt},
        {"colour multiple pass",
         [](auto& s) { s.inkSelect = kColorWhite; s.resolution = 1; s.highlight = 5; s.colorMultiplePass = 1; },
         8, std::nullopt, 200},
        {"HQ", [](auto& s) { s.inkSelect = kColorWhite; s.resolution = 4; s.highlight = 5; }, 4, std::nullopt, 140},
        {"HQ uni-directional",
         [](auto& s) { s.inkSelect = kColorWhite; s.resolution = 4; s.highlight = 5; s.uniDirectional = 1; },
         4, std::nullopt, 280},
        {"roll res 2", [](auto& s) { s.withRoll = 2; s.resolution = 2; s.finishingFluid = 2; }, 4, std::nullopt, std::nullopt,
         [](const YMJobSettings& s) {
             // Roll at resolution 2 becomes resolution 1 with a platen height of 18 and no
             // finishing fluid, and its pass count of 4 matches roll at resolution 1.
             EXPECT_EQ(Val(s.resolution), 1);
             EXPECT_EQ(Val(s.platenHeightSet), 1);
             EXPECT_EQ(Val(s.platenHeight), 18);
             EXPECT_EQ(Val(s.finishingFluid), 0);
         }},
        {"roll res 2 multiple pass", [](auto& s) { s.withRoll = 2; s.resolution = 2; s.colorMultiplePass = 1; },
         16, std::nullopt, std::nullopt},
        {"roll res 1", [](auto& s) { s.withRoll = 2; s.resolution = 1; }, 4, std::nullopt, 150},
        {"roll res 4", [](auto& s) { s.withRoll = 2; s.resolution = 4; }, 8, std::nullopt, 200},
        {"roll multiple pass", [](auto& s) { s.withRoll = 2; s.resolution = 1; s.colorMultiplePass = 1; },
         16, std::nullopt, 400},
        {"roll clears white enhance",
         [](auto& s) { s.withRoll = 2; s.inkSelect = kColorWhite; s.resolution = 1; s.whiteEnhance = 8; s.highlight = 5; },
         std::nullopt, 150, std::nullopt, [](const YMJobSettings& s) { EXPECT_EQ(Val(s.whiteEnhance), 0); }},
        {"colour only transparent colour",
         [](auto& s) { s.inkSelect = kColor; s.resolution = 1; s.transparentColorOn = 1; s.transparentColor = 0x123456; },
         std::nullopt, 0, std::nullopt,
         [](const YMJobSettings& s) {
             // With colour only, the transparent colour is switched off and reset to 0xFFFFFF, and
             // the case also expects a maximum white of 0.
             EXPECT_EQ(Val(s.transparentColorOn), 0);
             EXPECT_EQ(Val(s.transparentColor), 0xFFFFFF);
         }},
        {"antiblur cut to white enhance",
         [](auto& s) { s.inkSelect = kColorWhite; s.resolution = 1; s.antiblurWidth = 3; s.whiteEnhance = 1; },
         std::nullopt, std::nullopt, std::nullopt, [](const YMJobSettings& s) { EXPECT_EQ(Val(s.antiblurWidth), 1); }},
        {"white only clears multiple pass", [](auto& s) { s.inkSelect = kWhite; s.resolution = 1; s.colorMultiplePass = 1; },
         std::nullopt, std::nullopt, std::nullopt, [](const YMJobSettings& s) { EXPECT_EQ(Val(s.colorMultiplePass), 0); }},
        {"white only with roll keeps multiple pass",
         [](auto& s) { s.withRoll = 2; s.inkSelect = kWhite; s.resolution = 1; s.colorMultiplePass = 1; },
         std::nullopt, std::nullopt, std::nullopt, [](const YMJobSettings& s) { EXPECT_EQ(Val(s.colorMultiplePass), 1); }},
        {"white resets ink volume and double printing",
         [](auto& s) { s.inkSelect = kColorWhite; s.resolution = 1; s.inkVolume = 7; s.doublePrinting = 2; },
         std::nullopt, std::nullopt, std::nullopt,
         [](const YMJobSettings& s) {
             // With white in inkSelect, the rules put inkVolume back to 10 and clear
             // doublePrinting. The next case shows colour only keeps 7 and 2.
             EXPECT_EQ(Val(s.inkVolume), 10);
             EXPECT_EQ(Val(s.doublePrinting), 0);
         }},
        {"colour only keeps ink volume",
         [](auto& s) { s.inkSelect = kColor; s.resolution = 1; s.inkVolume = 7; s.doublePrinting = 2; },
         std::nullopt, std::nullopt, std::nullopt,
         [](const YMJobSettings& s) {
             EXPECT_EQ(Val(s.inkVolume), 7);
             EXPECT_EQ(Val(s.doublePrinting), 2);
         }},
        {"res 2 clears the pass options",
         [](auto& s) {
             s.inkSelect = kColor; s.resolution = 2; s.twoLayerWhite = 1; s.whiteColorPause = 1;
             s.colorMultiplePass = 1; s.uniDirectional = 1; s.doublePrinting = 2;
         },
         std::nullopt, std::nullopt, std::nullopt,
         [](const YMJobSettings& s) {
             EXPECT_EQ(Val(s.twoLayerWhite), 0);
             EXPECT_EQ(Val(s.whiteColorPause), 0);
             EXPECT_EQ(Val(s.colorMultiplePass), 0);
             EXPECT_EQ(Val(s.uniDirectional), 0);
             EXPECT_EQ(Val(s.doublePrinting), 0);
         }},
        {"colour only clears white settings",
         [](auto& s) { s.inkSelect = kColor; s.resolution = 1; s.whiteEnhance = 4; s.chokeWidth = 5; s.ecoMode = 1; },
         std::nullopt, std::nullopt, std::nullopt,
         [](const YMJobSettings& s) {
             EXPECT_EQ(Val(s.whiteEnhance), 0);
             EXPECT_EQ(Val(s.chokeWidth), 0);
             EXPECT_EQ(Val(s.ecoMode), 0);
         }},
        {"roll clears the layer options",
         [](auto& s) {
             s.withRoll = 2; s.inkSelect = kColorWhite; s.resolution = 4; s.twoLayerWhite = 1; s.doublePrinting = 1;
             s.whiteColorPause = 1; s.backgroundBlack = 1;
         },
         std::nullopt, std::nullopt, std::nullopt,
         [](const YMJobSettings& s) {
             // Resolution 4 survives roll, unlike resolution 2 above; only the layer options are
             // cleared.
             EXPECT_EQ(Val(s.resolution), 4);
             EXPECT_EQ(Val(s.twoLayerWhite), 0);
             EXPECT_EQ(Val(s.doublePrinting), 0);
             EXPECT_EQ(Val(s.whiteColorPause), 0);
             EXPECT_EQ(Val(s.backgroundBlack), 0);
         }},
        // Passes of colour and white with the pause and with two layers.
        {"pause adds white", [](auto& s) { s.inkSelect = kColorWhite; s.resolution = 1; s.highlight = 5; s.whiteColorPause = 1; },
         8, std::nullopt, std::nullopt},
        {"pause and two layers",
         [](auto& s) { s.inkSelect = kColorWhite; s.resolution = 1; s.highlight = 5; s.whiteColorPause = 1; s.twoLayerWhite = 1; },
         12, std::nullopt, std::nullopt},
        {"two layers without pause",
         [](auto& s) { s.inkSelect = kColorWhite; s.resolution = 1; s.highlight = 5; s.twoLayerWhite = 1; s.finishingFluid = 1; },
         9, std::nullopt, std::nullopt},
        // Indexes beyond the tables read their last entry, or row 0.
        {"highlight 200", [](auto& s) { s.inkSelect = kColorWhite; s.resolution = 1; s.highlight = 200; },
         8, 800, std::nullopt},
        {"white step 20", [](auto& s) { s.inkSelect = kColorWhite; s.resolution = 1; s.highlight = 13; s.whiteEnhance = 14; },
         8, std::nullopt, std::nullopt},
        {"resolution 9", [](auto& s) { s.inkSelect = kColor; s.resolution = 9; }, 2, std::nullopt, 50},
        {"resolution 9 with white", [](auto& s) { s.inkSelect = kColorWhite; s.resolution = 9; s.highlight = 13; },
         2, std::nullopt, 50},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE tags every failure in this iteration with the case name, since all cases
        // share one test.
        SCOPED_TRACE(c.name);
        YMJobSettings s = Record(c.fill);
        // The computations run on the ruled record, so the expectations describe settings after
        // the rules. For example, roll at resolution 2 counts passes at resolution 1.
        ApplySettingRules(s);
        if (c.check) c.check(s);
        if (c.passes) {
            EXPECT_EQ(GetPassCount(s), *c.passes);
        }
        if (c.maxWhite) {
            EXPECT_EQ(GetMaxWhite(s), *c.maxWhite);
        }
        if (c.printTime) {
            EXPECT_EQ(GetPrintTime(s), *c.printTime);
        }
    }
}

TEST_F(SettingsRulesTest, MaxWhiteWithRollRoundsHalfUp) {
    // No ApplySettingRules here. The expected values grow by 12.5 per whiteEnhance step from 150,
    // with halves rounded up: 150 + 12.5 × 3 = 187.5 gives 188, and 150 + 12.5 × 255 = 3337.5
    // gives 3338.
    for (auto [enhance, expected] : {std::pair{3, 188u}, {1, 163u}, {0, 150u}, {255, 3338u}}) {
        YMJobSettings s = Record([&](auto& r) {
            r.withRoll = 2;
            r.inkSelect = kColorWhite;
            r.highlight = 5;
            r.whiteEnhance = static_cast<std::uint8_t>(enhance);
        });
        EXPECT_EQ(GetMaxWhite(s), expected) << "whiteEnhance " << enhance;
    }
}

TEST_F(SettingsRulesTest, WhiteStepIsCutToEightBits) {
    // 250 + (255 + 1) / 2 = 378 cuts to 122 and then reads entry 13.
    YMJobSettings s = Record([](auto& r) {
        // Built without ApplySettingRules, so resolution 2 and the large highlight reach
        // GetPassCount as set.
        r.inkSelect = kColorWhite;
        r.resolution = 2;
        r.highlight = 250;
        r.whiteEnhance = 255;
    });
    // Entry 13 of row 2 gives 8 passes.
    EXPECT_EQ(GetPassCount(s), 8);
    // 200 + (111 + 1) / 2 = 256 cuts to 0: the first entry of row 2.
    s.highlight = 200;
    s.whiteEnhance = 111;
    // Entry 0 of row 2 gives 3 passes, so the wrap to 0 shows as a count lower than 8.
    EXPECT_EQ(GetPassCount(s), 3);
}

TEST_F(SettingsRulesTest, HqPrintTimeFollowsSetupModeOnEveryCall) {
    YMJobSettings s = Record([](auto& r) {
        r.inkSelect = kColorWhite;
        r.resolution = 4;
        r.highlight = 5;
    });
    // The rules run once and only SetupMode changes between calls, so differing results prove
    // GetPrintTime reads the value on each call.
    ApplySettingRules(s);
    // At HQ, modes 4 and 5 give 150 and modes 3 and 0 give 140.
    const std::vector<std::pair<std::uint32_t, std::int32_t>> modes = {{4, 150}, {3, 140}, {5, 150}, {0, 140}};
    for (auto [mode, expected] : modes) {
        SetSetupMode(mode);
        EXPECT_EQ(GetPrintTime(s), expected) << "SetupMode " << mode;
    }
    SetSetupMode(4);
    s.uniDirectional = 1;
    // At mode 4, uni-directional doubles the HQ time from 150 to 300.
    EXPECT_EQ(GetPrintTime(s), 300);
    // Only the HQ resolution reads the bit.
    s.uniDirectional = 0;
    s.resolution = 1;
    // Resolution 1 gives 100 here, matching the first case of RulesAndComputations.
    EXPECT_EQ(GetPrintTime(s), 100);
}

TEST_F(SettingsRulesTest, PrintTimeDividesAsIntegers) {
    // Colour only at resolution 3 with multiple passes and fluid: 4 + 1
    // passes, c = 100, (100 - 200) * 10 / 10 + 200 = 100, plus 25.
    YMJobSettings s = Record([](auto& r) {
        r.inkSelect = kColor;
        r.resolution = 3;
        r.colorMultiplePass = 1;
        r.finishingFluid = 1;
    });
    EXPECT_EQ(GetPassCount(s), 5);
    EXPECT_EQ(GetPrintTime(s), 125);
    // White only at HQ, highlight 6: 5 passes, 15 * 125 / 10 = 187 (not 188).
    SetSetupMode(4);
    s = Record([](auto& r) {
        r.inkSelect = kWhite;
        r.resolution = 4;
        r.highlight = 6;
    });
    EXPECT_EQ(GetPassCount(s), 5);
    EXPECT_EQ(GetPrintTime(s), 187);
    // With roll at resolution 1 and a fluid pass the rules would clear:
    // c = 75, 15 * 75 / 10 = 112, plus 25.
    s = Record([](auto& r) {
        r.withRoll = 2;
        r.resolution = 1;
        r.finishingFluid = 1;
    });
    EXPECT_EQ(GetPrintTime(s), 137);
}

}  // namespace

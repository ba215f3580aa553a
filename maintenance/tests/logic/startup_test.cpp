// Start-up choices from the program's path and command line: the name part,
// its language, demo mode, and the settings key when the name names no
// language.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "envhelpers/envhelpers.h"
#include "platform/registry.h"
#include "platform_testing/temp_root.h"
#include "wizardkit/startup.h"

namespace {

// "SetupLangID" where the installer writes it (the 32-bit view).
void StoreSetupLangId(std::uint32_t value) {
    // Opens or creates the tools key in the 32-bit registry view for writing; an ASSERT failure
    // here returns from this helper only, so the calling test goes on without the value.
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, envhelpers::kToolsKeyPath, 0,
                                  win::KEY_WRITE | win::KEY_WOW64_32KEY, &key),
              win::ERROR_SUCCESS);
    // The DWORD is laid out low byte first, as REG_DWORD stores it: 1031 is 0x0407, giving {0x07,
    // 0x04, 0x00, 0x00}.
    const std::uint8_t data[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                  static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    ASSERT_EQ(win::RegSetValueEx(key, envhelpers::kSetupLangIdValue, win::REG_DWORD, data, 4), win::ERROR_SUCCESS);
    win::RegCloseKey(key);
}

// Both slash kinds split the path, the extension stays on, and a trailing slash leaves an empty
// name part.
TEST(ModuleNamePart, AfterTheLastSlashOfEitherKindLowerCasedAndWhole) {
    EXPECT_EQ(wizardkit::ModuleNamePart(u"/opt/qz/ServiceTool_GER"), u"servicetool_ger");
    EXPECT_EQ(wizardkit::ModuleNamePart(u"C:\\Tools/QZ\\SERVICETOOL.EXE"), u"servicetool.exe");
    EXPECT_EQ(wizardkit::ModuleNamePart(u"st.ger.bak"), u"st.ger.bak");
    EXPECT_EQ(wizardkit::ModuleNamePart(u"/opt/qz/"), u"");
}

// The code found first in the function's own table wins, not the one first in the name:
// "st_eng_chi" and "st_chi_eng" both give 1033, and "st_tur_bra" gives 1055. No separator is
// needed ("xbra"). Matching is case-sensitive here ("Eng" gives 0, meaning no code); ChooseStartup
// lowercases the name part first.
TEST(GetLangFromFileName, FirstCodeOfTheTableWinsAnywhereInTheName) {
    const struct {
        std::u16string_view name;
        std::uint16_t language;
    } cases[] = {
        {u"servicetool", 0},     {u"st_eng_chi", 1033},  {u"st_chi_eng", 1033}, {u"st-chi", 2052},
        {u"xbra", 1046},         {u"st.ger.bak", 1031},  {u"fre", 1036},        {u"spa", 3082},
        {u"servicetool_ita", 1040}, {u"jpn", 1041},      {u"kor", 1042},        {u"rus", 1049},
        {u"tur", 1055},          {u"st_tur_bra", 1055},  {u"Eng", 0},
    };
    for (const auto& c : cases) {
        // Each char16_t is narrowed to char, which keeps the failure message readable for these
        // ASCII names.
        EXPECT_EQ(wizardkit::GetLangFromFileName(c.name), c.language) << std::string(c.name.begin(), c.name.end());
    }
}

// Only arguments after the first are joined, with a blank between them, and searched for "-demo"
// in any case. So "- demo" does not match, a plain "demo" does not match, and an empty vector is
// not demo.
TEST(ArgumentsAskForDemo, MinusDemoAnywhereInTheJoinedArgumentsInAnyCase) {
    const struct {
        std::vector<std::u16string> args;
        bool demo;
    } cases[] = {
        {{u"/opt/qz/servicetool"}, false},
        {{u"/opt/qz/servicetool", u"-DEMO"}, true},
        {{u"/opt/qz/servicetool", u"--demonstrate"}, true},
        {{u"/opt/qz/servicetool", u"x-Demo"}, true},
        {{u"/opt/qz/servicetool", u"demo"}, false},
        {{u"/opt/qz/servicetool", u"-", u"demo"}, false},  // joined by a blank: "- demo"
        {{u"/opt/qz-demo/servicetool"}, false},            // the program's path is not an argument
        {{}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(wizardkit::ArgumentsAskForDemo(c.args), c.demo);
}

// Each test gets its own TempRoot; the fallback test depends on starting with no SetupLangID
// stored.
class ChooseStartupTest : public ::testing::Test {
protected:
    qz::testing::TempRoot root_;
};

// With the key set to German, the name part can still ask for demo (in any case) or override the
// language ("-fre" gives 1036). A "demo" in a directory name does nothing.
TEST_F(ChooseStartupTest, DemoAndLanguageFromPathAndArguments) {
    StoreSetupLangId(1031);
    const struct {
        std::u16string path;
        std::u16string arg;
        bool demo;
        std::uint16_t language;
    } cases[] = {
        {u"/opt/qz/servicetool", u"", false, 1031},
        {u"/opt/qz/servicetool_Demo", u"", true, 1031},
        {u"/opt/qz/servicetool", u"-DEMO", true, 1031},
        {u"/opt/qz/servicetool", u"--demonstrate", true, 1031},
        {u"/opt/qz-demo/servicetool", u"", false, 1031},
        {u"/srv/demo/servicetool", u"", false, 1031},
        {u"/opt/qz/servicetool-fre", u"", false, 1036},
        {u"/opt/qz/DEMO_servicetool_Jpn", u"", true, 1041},
    };
    for (const auto& c : cases) {
        // args[0] is the path, as on a real command line, so the demo check skips it.
        std::vector<std::u16string> args{c.path};
        if (!c.arg.empty()) args.push_back(c.arg);
        const auto choice = wizardkit::ChooseStartup(c.path, args);
        EXPECT_EQ(choice.demo, c.demo) << std::string(c.path.begin(), c.path.end());
        EXPECT_EQ(choice.language, c.language) << std::string(c.path.begin(), c.path.end());
    }
}

// With no key the fallback is 1033. A stored 1034 comes back as 3082, so the key's value is
// mapped, not passed through. A code in the name still beats the key.
TEST_F(ChooseStartupTest, NameWithoutCodeFallsBackToTheSettingsKey) {
    const std::vector<std::u16string> args{u"/opt/qz/servicetool"};
    EXPECT_EQ(wizardkit::ChooseStartup(args[0], args).language, 1033);  // no key
    StoreSetupLangId(1034);
    EXPECT_EQ(wizardkit::ChooseStartup(args[0], args).language, 3082);
    EXPECT_EQ(wizardkit::GetUILanguage(u"servicetool"), 3082);
    EXPECT_EQ(wizardkit::GetUILanguage(u"servicetool_kor"), 1042);
}

// Small moves one step towards zero and large moves three steps away from it, and zero is treated
// like a negative height: 0 gives small 1 and large -3. For -1 that is 0 and -4, and for 1 it is 0
// and 4.
TEST(DerivedFonts, HeightsMoveTowardsAndAwayFromZero) {
    const struct {
        int height, small, large;
    } cases[] = {{-12, -11, -15}, {12, 11, 15}, {0, 1, -3}, {-1, 0, -4}, {1, 0, 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(wizardkit::SmallFontHeight(c.height), c.small) << c.height;
        EXPECT_EQ(wizardkit::LargeFontHeight(c.height), c.large) << c.height;
    }
}

// Any flags with 4 or 8 set come out as 8 (5 and 9 included); flags 0 to 3 come out as 0.
TEST(DelayedButtonPolicy, ImmediateFlagsByWhetherFinishIsAsked) {
    const auto& p = wizardkit::kMaintenanceButtons;
    EXPECT_EQ(p.periodMs, 50u);
    const struct {
        unsigned flags, now;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 8}, {8, 8}, {5, 8}, {9, 8}};
    for (const auto& c : cases) EXPECT_EQ(p.Immediate(c.flags), c.now) << c.flags;
}

}  // namespace

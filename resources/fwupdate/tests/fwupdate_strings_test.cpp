// The firmware updater's string tables against the ids its code names: every
// named id has a text in every language that has a table and every text has a
// name; the English texts stand exactly, trailing blanks included;
// translations keep the line breaks, the version format and the tokens that
// stay untranslated.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "firmware/updater/strings.h"
#include "platform/text.h"
#include "resources/tests/string_table_kit.h"

namespace {

using qz::restest::Load;
using qz::restest::Utf8;

constexpr std::array<std::uint16_t, 11> kLanguages = {1031, 1033, 1036, 1040, 1041, 1042,
                                                      1046, 1049, 1055, 2052, 3082};

// Every "inline constexpr std::uint32_t NAME = ID;" of the header, by id.
std::map<std::uint32_t, std::string> NamedIds() {
    constexpr std::string_view kLead = "inline constexpr std::uint32_t ";
    std::map<std::uint32_t, std::string> ids;
    std::ifstream in(QZ_FWUPDATE_STRINGS_H);
    EXPECT_TRUE(in) << QZ_FWUPDATE_STRINGS_H;
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with(kLead)) continue;
        const auto equals = line.find(" = ");
        const auto semicolon = line.find(';');
        if (equals == std::string::npos || semicolon == std::string::npos) {
            ADD_FAILURE() << line;
            continue;
        }
        const std::string name = line.substr(kLead.size(), equals - kLead.size());
        const auto id = static_cast<std::uint32_t>(std::stoul(line.substr(equals + 3, semicolon - equals - 3)));
        const auto [it, inserted] = ids.emplace(id, name);
        EXPECT_TRUE(inserted) << name << " and " << it->second << " share " << id;
    }
    return ids;
}

bool HasTable(std::uint16_t language) {
    return std::filesystem::exists(std::filesystem::path(QZ_FWUPDATE_STRINGS_DIR) /
                                   (std::to_string(language) + ".txt"));
}

TEST(FwupdateStrings, EveryTextHasANameAndNoNameLacksOne) {
    const auto named = NamedIds();
    ASSERT_EQ(named.size(), 46u);
    for (std::uint32_t id = 0; id <= 0xFFFF; ++id) {
        if (Load(id, 1033)) {
            EXPECT_TRUE(named.contains(id)) << "string " << id << " has a text but no name: " << Utf8(Load(id, 1033));
        }
    }
}

TEST(FwupdateStrings, EnglishTextsStandAsTheProgramShowsThem) {
    using namespace fwupdate;
    const struct {
        std::uint32_t id;
        const char* text;
    } cases[] = {
        {IDS_ABOUT_MENU, "About QZK-8n Firmware Update..."},
        {IDS_FIRST_VERSION, "This wizard upgrades Printer firmware to %01x.%02x.%04x."},
        {IDS_PRINTER_HINT,
         "If no Printer is listed below, confirm the connection and click \"Re-search Printer\" button. "},
        {IDS_UPDATING_WARNING, "Update fails if you press \"Next\" while updating. "},
        {IDS_ALREADY_RUNNING, "QZK-8n Firmware Update has already started."},
        {IDS_ABOUT_VERSION, "QZK-8n Firmware Update ver 4.1.0"},
        {IDS_LIST_NOTE,
         "<Note>\nAfter you click \"Next\", the message may show on PC monitor:\n\"This document failed to "
         "print\".\nJust ignore the message and it will soon disappear."},
        {IDS_RESULT_CURRENT, "The version is already VFX data or above.\nNo Update is necessary."},
        {IDS_NAME_TEST_PRINT, "Test print data"},
        {IDS_RETRY_BUSY, "The printer is operating.\nAfter the operation stops, press \"Next\"."},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8(Load(c.id, 1033)), c.text) << c.id;
}

class FwupdateStringsInEachLanguage : public ::testing::TestWithParam<std::uint16_t> {};

TEST_P(FwupdateStringsInEachLanguage, EveryNamedIdLoads) {
    const std::uint16_t language = GetParam();
    if (!HasTable(language)) GTEST_SKIP() << "no table for " << language;
    for (const auto& [id, name] : NamedIds()) {
        EXPECT_TRUE(Load(id, language).has_value()) << name << " (" << id << ")";
    }
}

TEST_P(FwupdateStringsInEachLanguage, KeepsLineBreaksFormatAndUntranslatedTokens) {
    const std::uint16_t language = GetParam();
    if (!HasTable(language)) GTEST_SKIP() << "no table for " << language;
    constexpr std::array<std::u16string_view, 7> kTokens = {u"QZK-8n",           u"VFX",     u"*.vfx", u"4.1.0",
                                                            u"Firmware Updated", u"Standby", u"%01x.%02x.%04x"};
    for (const auto& [id, name] : NamedIds()) {
        const auto english = Load(id, 1033);
        const auto text = Load(id, language);
        if (!english || !text) continue;  // reported by EveryNamedIdLoads
        SCOPED_TRACE(name + ": " + Utf8(text));
        EXPECT_EQ(std::count(text->begin(), text->end(), u'\n'), std::count(english->begin(), english->end(), u'\n'));
        for (const auto token : kTokens) {
            if (english->find(token) != std::u16string::npos) {
                EXPECT_NE(text->find(token), std::u16string::npos) << qz::Utf16ToUtf8(token);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, FwupdateStringsInEachLanguage, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace

// The maintenance program's string tables against the ids its code names:
// every named id has a text in every language and every text has a name; the
// English texts the program is known by stand exactly; translations keep the
// line breaks and the tokens that stay untranslated.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "maintenance/strings.h"
#include "platform/text.h"
#include "resources/tests/string_table_kit.h"

namespace {

using qz::restest::HasToken;
using qz::restest::Load;
using qz::restest::Utf8;

constexpr std::array<std::uint16_t, 11> kLanguages = {1031, 1033, 1036, 1040, 1041, 1042,
                                                      1046, 1049, 1055, 2052, 3082};

// Every "inline constexpr std::uint32_t NAME = ID;" of the header, by id.
std::map<std::uint32_t, std::string> NamedIds() {
    constexpr std::string_view kLead = "inline constexpr std::uint32_t ";
    std::map<std::uint32_t, std::string> ids;
    std::ifstream in(QZ_SERVICETOOL_STRINGS_H);
    EXPECT_TRUE(in) << QZ_SERVICETOOL_STRINGS_H;
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with(kLead)) {
            continue;
        }
        const auto equals = line.find(" = ");
        const auto semicolon = line.find(';');
        EXPECT_TRUE(equals != std::string::npos && semicolon != std::string::npos) << line;
        if (equals == std::string::npos || semicolon == std::string::npos) {
            continue;
        }
        const std::string name = line.substr(kLead.size(), equals - kLead.size());
        const auto id = static_cast<std::uint32_t>(std::stoul(line.substr(equals + 3, semicolon - equals - 3)));
        const auto [it, inserted] = ids.emplace(id, name);
        EXPECT_TRUE(inserted) << name << " and " << it->second << " share " << id;
    }
    return ids;
}

TEST(ServicetoolStrings, EveryTextHasANameAndNoNameLacksOne) {
    const auto named = NamedIds();
    ASSERT_FALSE(named.empty());
    for (std::uint32_t id = 0; id <= 0xFFFF; ++id) {
        if (Load(id, 1033)) {
            EXPECT_TRUE(named.contains(id)) << "string " << id << " has a text but no name: " << Utf8(Load(id, 1033));
        }
    }
    // The hidden buttons' texts of other printer models stay out.
    for (const std::uint32_t id : {265u, 266u, 511u}) {
        EXPECT_FALSE(named.contains(id)) << id;
    }
}

TEST(ServicetoolStrings, EnglishTextsStandAsTheProgramShowsThem) {
    using namespace servicetool;
    EXPECT_EQ(Utf8(Load(IDS_ALREADY_RUNNING, 1033)), "QZK-8n Maintenance has already started.");
    EXPECT_EQ(Utf8(Load(IDS_ERR_COMMUNICATION_RETRY, 1033)),
              "A communication error has occurred.\n\nRetry the operation.\n\n"
              "Restart your PC and try again if the communication error occurs again.");
    EXPECT_EQ(Utf8(Load(IDS_MENU_IP, 1033)), "Set an IP Adrress");
    EXPECT_EQ(Utf8(Load(IDS_DESC_SAME_COLOR, 1033)),
              "Adjust this setting when When small characters are blurred, or after a Print Head is replaced.");
    EXPECT_EQ(Utf8(Load(IDS_LOG_SUCCESS, 1033)), "\nA Log File was successfully created. Thanks for your cooperation.");
    EXPECT_EQ(Utf8(Load(IDS_APP_TITLE, 1033)), "QZK-8n Maintenance");
    EXPECT_EQ(Utf8(Load(IDS_ABOUT_VERSION, 1033)), "QZK-8n Maintenance ver 4.1.0");
    EXPECT_EQ(Utf8(Load(IDS_PLATEN_VALUE_HEADING_2, 1033)),
              "Confirm the print result and adjust the second (final) platen-rolling. ");
}

class ServicetoolStringsInEachLanguage : public ::testing::TestWithParam<std::uint16_t> {};

TEST_P(ServicetoolStringsInEachLanguage, EveryNamedIdLoads) {
    const std::uint16_t language = GetParam();
    for (const auto& [id, name] : NamedIds()) {
        EXPECT_TRUE(Load(id, language).has_value()) << name << " (" << id << ")";
    }
}

TEST_P(ServicetoolStringsInEachLanguage, KeepsLineBreaksAndUntranslatedTokens) {
    const std::uint16_t language = GetParam();
    constexpr std::array<std::u16string_view, 21> kTokens = {
        u"QZK-8n", u"Kestova", u"FF",  u"CMYK", u"W",   u"FWD",  u"RVS",  u"[1]", u"[2]", u"[3]", u"[4]",
        u"[5]",    u"[6]",     u"[7]", u"[8]",  u"FIRING CHK", u"ALIGN CHK", u"COLOR ADJUSTMENT",
        u"HEAD POSITION ADJUSTMENT", u"FEEDING PATTERN", u"4.1.0"};
    for (const auto& [id, name] : NamedIds()) {
        const auto english = Load(id, 1033);
        const auto text = Load(id, language);
        if (!english || !text) {
            continue;  // reported by EveryNamedIdLoads
        }
        SCOPED_TRACE(name + ": " + Utf8(text));
        EXPECT_EQ(std::count(text->begin(), text->end(), u'\n'), std::count(english->begin(), english->end(), u'\n'));
        EXPECT_EQ(text->starts_with(u'\n'), english->starts_with(u'\n'));
        for (const auto token : kTokens) {
            if (HasToken(*english, token)) {
                EXPECT_TRUE(HasToken(*text, token)) << qz::Utf16ToUtf8(token);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, ServicetoolStringsInEachLanguage, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace

// The rules every translation of the viewer's texts keeps: texts read by
// position or as format strings, label indentation, line breaks, the tokens
// that stay untranslated, and the ids that have no text.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text.h"
#include "resources/tests/string_table_kit.h"

namespace {

using qz::restest::HasToken;
using qz::restest::Load;
using qz::restest::Utf8;

constexpr std::array<std::uint16_t, 11> kLanguages = {1031, 1033, 1036, 1040, 1041, 1042,
                                                      1046, 1049, 1055, 2052, 3082};
constexpr std::uint32_t kFirstId = 500;
constexpr std::uint32_t kLastId = 619;

std::size_t LeadingSpaces(std::u16string_view text) {
    const auto first = text.find_first_not_of(u' ');
    return first == std::u16string_view::npos ? text.size() : first;
}

class JobviewStrings : public ::testing::TestWithParam<std::uint16_t> {};

TEST_P(JobviewStrings, PositionalAndFormatTextsAreKept) {
    const std::uint16_t language = GetParam();
    // Platen heights are read two characters per index.
    EXPECT_EQ(Utf8(Load(589, language)), "A B C D E F G H A-");
    // Formatted with one int: "%d" then a literal percent sign.
    EXPECT_EQ(Utf8(Load(587, language)), "%d %%");
    // The print time follows it directly.
    EXPECT_EQ(Utf8(Load(565, language)), "x ");
}

TEST_P(JobviewStrings, KeepsTheShapeOfEveryEnglishText) {
    const std::uint16_t language = GetParam();
    constexpr std::array<std::u16string_view, 12> kTokens = {u"QZK-8n", u"Ymk8", u"DTG", u"DTF", u"FF",
                                                             u"ORGR",   u"W/C",  u"HQ",  u"dpi", u"cc",
                                                             u"4.1.0",  u"Kestova"};
    for (std::uint32_t id = kFirstId; id <= kLastId; ++id) {
        const auto english = Load(id, 1033);
        const auto text = Load(id, language);
        ASSERT_EQ(text.has_value(), english.has_value()) << "string " << id << ": " << Utf8(text);
        if (!english) {
            continue;
        }
        SCOPED_TRACE("string " + std::to_string(id) + ": " + Utf8(text));
        EXPECT_EQ(LeadingSpaces(*text), LeadingSpaces(*english));
        EXPECT_EQ(std::count(text->begin(), text->end(), u'\n'), std::count(english->begin(), english->end(), u'\n'));
        EXPECT_EQ(text->ends_with(u" :"), english->ends_with(u" :"));
        for (const auto token : kTokens) {
            if (HasToken(*english, token)) {
                EXPECT_TRUE(text->find(token) != std::u16string::npos) << qz::Utf16ToUtf8(token);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, JobviewStrings, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::to_string(info.param); });

TEST(JobviewStringsEnglish, TextsNoneOfTheViewerUsesHaveNone) {
    // Ids between those in use that carry no text in any language: loading
    // them must report a missing text.
    for (const std::uint32_t id : {552u, 553u, 554u, 575u, 592u, 594u, 595u, 596u, 597u, 607u, 608u, 609u, 610u}) {
        EXPECT_FALSE(Load(id, 1033).has_value()) << "string " << id;
    }
    // The authored ones and the kept unused labels are there.
    EXPECT_EQ(Utf8(Load(573, 1033)), "Internal Error.");
    EXPECT_EQ(Utf8(Load(574, 1033)), "Memory Error.");
    for (const std::uint32_t id : {502u, 518u, 532u, 580u, 586u, 598u, 599u, 600u, 601u}) {
        EXPECT_TRUE(Load(id, 1033).has_value()) << "string " << id;
    }
}

}  // namespace

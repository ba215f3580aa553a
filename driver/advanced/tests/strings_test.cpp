// advdlg's string tables as the library compiles them: the texts the dialog
// shows exist in all eleven languages, the ids it never shows in none, and
// the help texts are a title line and a paragraph.
#include <gtest/gtest.h>

#include <string>

#include "envhelpers/envhelpers.h"

namespace {

constexpr std::uint16_t kLanguages[] = {1031, 1033, 1036, 1040, 1041, 1042, 1046, 1049, 1055, 2052, 3082};

std::optional<std::u16string> Find(std::uint32_t id, std::uint16_t language) {
    char16_t buffer[envhelpers::kLangStringBufferSize] = {};
    if (envhelpers::FindLangString(id, language, buffer) != 0) return std::nullopt;
    return std::u16string(buffer);
}

TEST(AdvdlgStringsTest, ShownIdsInEveryLanguageAndNoOthers) {
    for (std::uint16_t language : kLanguages) {
        SCOPED_TRACE(language);
        for (std::uint32_t id = 100; id <= 152; ++id) {
            const bool shown = (id >= 102 && id <= 110) || (id >= 112 && id <= 123) || (id >= 125 && id <= 128) ||
                               id == 136 || id == 137 || (id >= 139 && id <= 145);
            EXPECT_EQ(Find(id, language).has_value(), shown) << id;
        }
        // The product's names are not translated.
        EXPECT_NE(Find(102, language)->find(u"Kestova QZK-8n"), std::u16string::npos);
        for (std::uint32_t id : {125u, 126u, 127u, 128u, 136u, 137u, 139u, 140u, 141u, 142u, 143u, 144u, 145u}) {
            const std::u16string text = *Find(id, language);
            const auto lf = text.find(u'\n');
            ASSERT_NE(lf, std::u16string::npos) << id;
            EXPECT_GT(text.size(), lf + 20) << id;  // a paragraph follows the title
            EXPECT_EQ(text.find(u'\n', lf + 1), std::u16string::npos) << id;
        }
    }
    // English help titles as the dialog's table gives them.
    EXPECT_EQ(Find(142, 1033)->substr(0, Find(142, 1033)->find(u'\n')), u"Uni-Directional Printing :");
    EXPECT_EQ(Find(144, 1033)->substr(0, Find(144, 1033)->find(u'\n')), u"Minimum Whiteness :");
}

}  // namespace

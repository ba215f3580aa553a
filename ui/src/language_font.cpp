#include "language_font.h"

#include <QFontInfo>
#include <QStringList>
#include <QVariant>
#include <QWidget>

namespace ui::detail {

namespace {

constexpr char kLanguageProperty[] = "qz_language";

constexpr std::uint16_t kPrimaryMask = 0x03FF;
constexpr std::uint16_t kChinese = 0x04;
constexpr std::uint16_t kJapanese = 0x11;
constexpr std::uint16_t kKorean = 0x12;

// Chinese written in traditional characters: Taiwan, Hong Kong, Macao.
bool Traditional(std::uint16_t language) { return language == 0x0404 || language == 0x0C04 || language == 0x1404; }

struct LanguageFont {
    const char* family;
    // Qt caches a font's fallbacks under its first family alone, so two
    // languages with the same first family would share the first one's
    // fallback. A style strategy of the language's own, with flags that
    // change nothing for outline fonts, keeps them apart.
    QFont::StyleStrategy tag;
};

const LanguageFont* FontFor(std::uint16_t language) {
    static const LanguageFont japanese{"Noto Sans CJK JP", QFont::PreferOutline};
    static const LanguageFont korean{"Noto Sans CJK KR", QFont::ForceOutline};
    static const LanguageFont simplified{"Noto Sans CJK SC", QFont::StyleStrategy(QFont::PreferOutline | QFont::ForceOutline)};
    static const LanguageFont traditional{"Noto Sans CJK TC", QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferMatch)};
    switch (language & kPrimaryMask) {
        case kJapanese: return &japanese;
        case kKorean: return &korean;
        case kChinese: return Traditional(language) ? &traditional : &simplified;
        default: return nullptr;
    }
}

}  // namespace

void SetTextLanguage(QWidget& dialog, std::uint16_t language) {
    dialog.setProperty(kLanguageProperty, static_cast<unsigned>(language));
}

QFont WithLanguageFamily(QFont font, const QWidget& w) {
    if (font.weight() < QFont::DemiBold) {
        return font;
    }
    QVariant language;
    for (const QWidget* up = &w; up != nullptr && !language.isValid(); up = up->parentWidget()) {
        language = up->property(kLanguageProperty);
    }
    const LanguageFont* own = language.isValid() ? FontFor(static_cast<std::uint16_t>(language.toUInt())) : nullptr;
    if (own == nullptr) {
        return font;
    }
    // The font's own family stays first (a widget describes its font by it);
    // when that is an alias ("Sans Serif"), the family it stands for follows,
    // as a family list skips aliases.
    QStringList families = font.families();
    if (families.isEmpty()) {
        families << font.family();
    }
    for (const QString& f : {QFontInfo(font).family(), QString::fromLatin1(own->family)}) {
        if (!families.contains(f)) {
            families << f;
        }
    }
    font.setFamilies(families);
    constexpr int kTags = QFont::PreferOutline | QFont::ForceOutline | QFont::PreferMatch;
    font.setStyleStrategy(QFont::StyleStrategy((font.styleStrategy() & ~kTags) | own->tag));
    return font;
}

}  // namespace ui::detail

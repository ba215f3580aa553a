// Start-up choices of the wizard programs, from their own path and command line.
#include <array>
#include <utility>

#include "envhelpers/envhelpers.h"
#include "wizardkit/startup.h"

namespace wizardkit {
namespace {

// Only A to Z change. Other letters stay as they are, so every name and argument match here
// ignores case for ASCII only.
char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

std::u16string AsciiLower(std::u16string_view text) {
    std::u16string lower(text);
    for (char16_t& c : lower) c = AsciiLower(c);
    return lower;
}

// Order matters because the first code found wins: a name holding both "eng" and "ger" gets 1033.
constexpr std::array<std::pair<std::u16string_view, std::uint16_t>, 11> kNameLanguages{{
    {u"eng", 1033},
    {u"chi", 2052},
    {u"fre", 1036},
    {u"ger", 1031},
    {u"spa", 3082},
    {u"ita", 1040},
    {u"jpn", 1041},
    {u"kor", 1042},
    {u"rus", 1049},
    {u"tur", 1055},
    {u"bra", 1046},
}};

}  // namespace

// For "C:\Tools\SetupGER.exe" the name part is "setupger.exe"; a path with no separator is lowered
// whole.
std::u16string ModuleNamePart(std::u16string_view modulePath) {
    const std::size_t slash = modulePath.find_last_of(u"/\\");
    return AsciiLower(slash == std::u16string_view::npos ? modulePath : modulePath.substr(slash + 1));
}

// The search is by substring, so "engine.exe" contains "eng" and yields 1033.
std::uint16_t GetLangFromFileName(std::u16string_view lowerName) {
    for (const auto& [code, language] : kNameLanguages) {
        if (lowerName.find(code) != std::u16string_view::npos) return language;
    }
    return 0;
}

// A name with no code falls back to the viewer's language setting.
std::uint16_t GetUILanguage(std::u16string_view lowerName) {
    const std::uint16_t named = GetLangFromFileName(lowerName);
    return named != 0 ? named : envhelpers::GetViewerLanguage();
}

bool NameAsksForDemo(std::u16string_view lowerName) { return lowerName.find(u"demo") != std::u16string_view::npos; }

// The path at index 0 is left out and the arguments are joined with single blanks. So "-Demo" and
// "x-demox" match, but "-" followed by a separate "demo" gives "- demo" and does not.
bool ArgumentsAskForDemo(std::span<const std::u16string> arguments) {
    std::u16string joined;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (i > 1) joined += u' ';
        joined += AsciiLower(arguments[i]);
    }
    return joined.find(u"-demo") != std::u16string::npos;
}

// Either source turns demo on. The settings key is read only when the name has no code, and only
// then can languageUnreadable become nonzero.
StartupChoice ChooseStartup(std::u16string_view modulePath, std::span<const std::u16string> arguments) {
    const std::u16string name = ModuleNamePart(modulePath);
    StartupChoice choice;
    choice.demo = NameAsksForDemo(name) || ArgumentsAskForDemo(arguments);
    const std::uint16_t named = GetLangFromFileName(name);
    choice.language = named != 0 ? named : envhelpers::GetViewerLanguage(&choice.languageUnreadable);
    return choice;
}

}  // namespace wizardkit

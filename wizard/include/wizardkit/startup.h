// The window-free half of the wizard helpers that the maintenance program and
// the firmware updater share: the program's name part, the interface language
// it names, demo mode from the name and the command line, the derived font
// heights and when the delayed wizard buttons show.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace wizardkit {

// The part of a program path after its last '/' or '\' (the whole path when
// it has neither), with ASCII letters lower-cased and nothing cut off: the
// extension stays.
std::u16string ModuleNamePart(std::u16string_view modulePath);

// The language a lower-cased name part names: the first of "eng" 1033,
// "chi" 2052, "fre" 1036, "ger" 1031, "spa" 3082, "ita" 1040, "jpn" 1041,
// "kor" 1042, "rus" 1049, "tur" 1055, "bra" 1046 found anywhere in it
// (extension included); 0 when none is.
std::uint16_t GetLangFromFileName(std::u16string_view lowerName);

// GetLangFromFileName, or when that gives 0 "SetupLangID" of the settings key
// mapped as the viewer maps it (1033 by default).
std::uint16_t GetUILanguage(std::u16string_view lowerName);

// Whether a lower-cased name part asks for demo mode ("demo" anywhere).
bool NameAsksForDemo(std::u16string_view lowerName);
// Whether the arguments after the program's path, joined by blanks and
// lower-cased, hold "-demo" anywhere (also inside a longer word).
// `arguments` starts with the program's path, as qz::CommandLineArguments.
bool ArgumentsAskForDemo(std::span<const std::u16string> arguments);

// What a wizard program decides at start from its own path and command line.
struct StartupChoice {
    bool demo = false;
    std::uint16_t language = 1033;
    // The registry's error when the language was to come from the settings
    // key and that key could not be read, so the language is 1033; else 0.
    std::uint32_t languageUnreadable = 0;
};
StartupChoice ChooseStartup(std::u16string_view modulePath, std::span<const std::u16string> arguments);

// Derived font heights, in the sign convention of font descriptions
// (negative: character height in pixels, positive: cell height).
// The small font: one unit nearer to zero (0 becomes 1).
constexpr int SmallFontHeight(int height) noexcept { return height <= 0 ? height + 1 : height - 1; }
// The large bold font: three units further from zero (0 becomes -3).
constexpr int LargeFontHeight(int height) noexcept { return height <= 0 ? height - 3 : height + 3; }
inline constexpr int kSemiBoldWeight = 600;

// The wizard buttons a page asks for show after a short delay: at once the
// buttons go to `finishNow` when the request holds Finish (4) or a disabled
// Finish (8), else to `otherNow`; after `periodMs` the request itself.
struct DelayedButtonPolicy {
    unsigned finishNow = 0;
    unsigned otherNow = 0;
    unsigned periodMs = 50;

    constexpr unsigned Immediate(unsigned flags) const noexcept {
        return (flags & (4u | 8u)) != 0 ? finishNow : otherNow;
    }
};
// The maintenance program's policy: a disabled Finish at once for a Finish
// request, everything off otherwise; the request after 50 ms.
inline constexpr DelayedButtonPolicy kMaintenanceButtons{8, 0, 50};

}  // namespace wizardkit

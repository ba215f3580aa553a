// The installer's application object: the user-interface language from the
// command line, its string loading and the program's exit code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/app.h"

namespace drvsetup {

// The command line read as _wtoi reads it: leading blanks, an optional sign,
// then decimal digits up to the first other character; 0 when there are none
// (values beyond the int range are clamped).
int ParseLanguageArgument(std::u16string_view commandLine);

class CZanfoldApp : public ui::WinApp {
public:
    CZanfoldApp();

    // Takes the language from the command line (the text after the program
    // name): 0 gives 1033, any other value is used unchanged.
    void SetCommandLine(std::u16string_view commandLine);
    int language() const noexcept { return language_; }

    // String `id` of the command-line language from the program's own
    // tables: 1 and at most 255 characters in `text`; 0 and an empty text
    // when the language has no such string (an empty entry is missing too).
    int LoadLangString(unsigned id, std::u16string* text) const;
    std::u16string LangString(unsigned id) const;

    // Runs the installation (CInstaller) once; the exit code becomes 1 when
    // an installation error box was shown.
    void InitInstance();
    // The exit code: 1 after an installation error box, else 0.
    int ExitInstance() const noexcept { return exitCode_ > 0 ? exitCode_ : 0; }

private:
    int language_ = 1033;
    int exitCode_ = 0;
};

// The box for a failed system call: the system's text for `error` under the
// caption "ERROR!   <step> = <error>", information icon, no owner.
void ShowApiError(std::u16string_view step, std::uint32_t error);

// One pass of the message pump with the application's idle processing.
void PumpMessages(CZanfoldApp& app);

}  // namespace drvsetup

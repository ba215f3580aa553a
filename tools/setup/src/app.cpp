/*
 * Reads the user-interface language from the command line, loads that language's strings from the
 * program's own resource tables, runs the installation and keeps its exit code, and shows the box
 * for a failed system call. SetCommandLine has to come before any LangString call, because
 * language_ selects the string table that FindResource reads. InitInstance hands the application
 * to a CInstaller, and exitCode_ becomes 1 only when that installer showed its error box.
 */
#include "app.h"

#include <climits>
#include <optional>
#include <string>

#include "installer.h"
#include "platform/resources.h"
#include "platform/winerror.h"
#include "ui/modal.h"

namespace drvsetup {

// Example: "  -12x" skips the two blanks, takes the minus sign, reads 12 and stops at 'x', giving
// -12.
int ParseLanguageArgument(std::u16string_view text) {
    std::size_t i = 0;
    // Blanks are the space and the characters from tab through carriage return.
    auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (i < text.size() && blank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Capping at INT_MAX + 1 while reading keeps a long digit run from overflowing long long,
        // and that value still negates to exactly INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    // Only the positive side can exceed the int range here, because a negative value is at least
    // -(INT_MAX + 1), which is INT_MIN.
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

CZanfoldApp::CZanfoldApp() : ui::WinApp(qz::res::ThisModule()) {}

void CZanfoldApp::SetCommandLine(std::u16string_view commandLine) {
    const int language = ParseLanguageArgument(commandLine);
    // An empty command line, or one without digits, also parses to 0 and so gives 1033.
    language_ = language == 0 ? 1033 : language;
}

int CZanfoldApp::LoadLangString(unsigned id, std::u16string* text) const {
    text->clear();
    // A language outside the resource ids has no table.
    if (language_ < 0 || language_ > 0xFFFF) return 0;
    const auto block = qz::res::StringBlockId(id);
    if (!block) return 0;
    const auto data = qz::res::FindResource(module(), qz::res::RT_STRING, *block,
                                            static_cast<std::uint16_t>(language_));
    if (!data) return 0;
    auto entry = qz::res::DecodeStringBlockEntry(*data, qz::res::StringBlockEntry(id));
    if (!entry || entry->empty()) return 0;
    // The caller's buffer holds 256 characters with the terminator.
    if (entry->size() > 255) entry->resize(255);
    *text = std::move(*entry);
    return 1;
}

std::u16string CZanfoldApp::LangString(unsigned id) const {
    std::u16string text;
    LoadLangString(id, &text);
    return text;
}

void CZanfoldApp::InitInstance() {
    CInstaller installer(*this);
    installer.Run();
    // The installer's own return code is not used; only whether its error box was shown sets the
    // exit code.
    if (installer.errorShown()) exitCode_ = 1;
}

void ShowApiError(std::u16string_view step, std::uint32_t error) {
    std::u16string caption = u"ERROR!   ";
    caption += step;
    caption += u" = ";
    // %d of the code: the 32-bit value read as signed.
    const std::string number = std::to_string(static_cast<std::int32_t>(error));
    caption.append(number.begin(), number.end());
    ui::MessageBox(nullptr, win::FormatSystemMessage(error), caption, ui::MB_OK | ui::MB_ICONINFORMATION);
}

void PumpMessages(CZanfoldApp& app) { ui::PumpMessages(&app); }

}  // namespace drvsetup

// printui.dll: the printer-installation entry. It takes
//   /ia /m <model> /f <inf> /h x64
// (quoted texts allowed) and installs the model's driver from the package.
#include <string>
#include <vector>

#include "platform/spooler.h"

namespace {

// Splits at spaces outside double quotes; quotes are dropped.
std::vector<std::u16string> Tokens(std::u16string_view command) {
    // Each quote toggles quoting and marks a token as present, so "" yields an empty token while a
    // run of spaces yields none; an unclosed quote runs to the end of the text.
    std::vector<std::u16string> out;
    std::u16string current;
    bool quoted = false;
    bool any = false;
    for (char16_t c : command) {
        if (c == u'"') {
            quoted = !quoted;
            any = true;
        } else if ((c == u' ' || c == u'\t') && !quoted) {
            if (any) out.push_back(current);
            current.clear();
            any = false;
        } else {
            current.push_back(c);
            any = true;
        }
    }
    if (any) out.push_back(current);
    return out;
}

// Any unknown token, or a flag with no value after it, fails the whole command; a repeated flag
// keeps its last value.
std::uint32_t Run(const char16_t* command) {
    if (command == nullptr) return win::ERROR_INVALID_PARAMETER;
    std::vector<std::u16string> tokens = Tokens(command);
    bool install = false;
    std::u16string model, inf, environment;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::u16string& t = tokens[i];
        // Takes the next token as the flag's value and steps past it, so "/m /f" reads "/f" as the
        // model.
        auto value = [&](std::u16string* target) {
            if (i + 1 >= tokens.size()) return false;
            *target = tokens[++i];
            return true;
        };
        if (t == u"/ia") {
            install = true;
        } else if (t == u"/m") {
            if (!value(&model)) return win::ERROR_INVALID_PARAMETER;
        } else if (t == u"/f") {
            if (!value(&inf)) return win::ERROR_INVALID_PARAMETER;
        } else if (t == u"/h") {
            if (!value(&environment)) return win::ERROR_INVALID_PARAMETER;
        } else {
            return win::ERROR_INVALID_PARAMETER;
        }
    }
    // /ia, /m and /f are required; /h may be left out.
    if (!install || model.empty() || inf.empty()) return win::ERROR_INVALID_PARAMETER;
    // If an environment is given, it must be x64.
    if (!environment.empty() && environment != u"x64") return win::ERROR_INVALID_ENVIRONMENT;
    return qz::spooler::InstallDriverPackage(model, inf);
}

}  // namespace

// Takes rundll32's entry shape (window, module, command line, show flag) but uses only the
// command; the result is both returned and left as the last error.
extern "C" [[gnu::visibility("default")]] win::DWORD PrintUIEntryW(void*, win::HMODULE,
                                                                  const char16_t* command, int) {
    win::DWORD result = Run(command);
    win::SetLastError(result);
    return result;
}

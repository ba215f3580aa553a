// rundll32 <library>,<entry> <rest>: calls <entry>W(0, library, rest, SW_SHOW)
// of a library that lies beside the platform library. Exit 0, or 1 when the
// library or the entry is missing (said on standard error); --help says so.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/spooler.h"
#include "platform/text.h"

namespace {

constexpr char kUsage[] = "usage: rundll32 <library>,<entry> [arguments]\n";

}  // namespace

int main(int argc, char** argv) {
    // --help counts only when it is the sole argument; in any other position it is passed on to
    // the entry.
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::printf(
            "%s"
            "\n"
            "Calls <entry>W of <library>, a library beside the platform library,\n"
            "with the arguments as one command line. To install the driver with\n"
            "its language monitor, for example (with QZ_ELEVATED=1):\n"
            "  rundll32 printui.dll,PrintUIEntry /ia /m \"Kestova QZK-8n\" /f QZK-8n.inf\n"
            "\n"
            "Exit status: 0 called, 1 usage, or no such library or entry.\n",
            kUsage);
        return 0;
    }
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    std::string target = argv[1];
    // Splits at the first comma, so everything after it becomes the entry name.
    std::size_t comma = target.find(',');
    if (comma == std::string::npos) {
        std::fprintf(stderr, "rundll32: '%s' names no entry: give <library>,<entry>\n%s", argv[1], kUsage);
        return 1;
    }
    std::u16string library = qz::Utf8ToUtf16(target.substr(0, comma));
    // Only the wide entry is looked up: "PrintUIEntry" becomes "PrintUIEntryW".
    std::string entry = target.substr(comma + 1) + "W";
    std::u16string rest;
    for (int i = 2; i < argc; ++i) {
        std::u16string arg = qz::Utf8ToUtf16(argv[i]);
        if (!rest.empty()) rest += u' ';
        // Empty arguments and those containing a space or tab are quoted, so the entry's tokenizer
        // splits them back the same way; "Kestova QZK-8n" stays one token.
        bool quote = arg.empty() || arg.find_first_of(u" \t") != std::u16string::npos;
        rest += quote ? u"\"" + arg + u"\"" : arg;
    }
    // Per the usage text, the library is looked for beside the platform library.
    win::HMODULE module = win::LoadSystemLibrary(library.c_str());
    if (module == nullptr) {
        std::fprintf(stderr, "rundll32: no library %s beside the platform library\n",
                     target.substr(0, comma).c_str());
        return 1;
    }
    auto fn = reinterpret_cast<win::PrintUIEntryFn>(win::GetSystemProcAddress(module, entry.c_str()));
    if (fn == nullptr) {
        std::fprintf(stderr, "rundll32: %s has no entry %s\n", target.substr(0, comma).c_str(), entry.c_str());
        return 1;
    }
    // The entry's result is ignored: exit status 0 means only that the entry was called.
    fn(nullptr, module, rest.c_str(), win::SW_SHOW);
    return 0;
}

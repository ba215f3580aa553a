// rundll32 <library>,<entry> <rest>: calls <entry>W(0, library, rest, SW_SHOW)
// of a library that lies beside the platform library. Exit 0, or 1 when the
// library or the entry is missing.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/spooler.h"
#include "platform/text.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: rundll32 <library>,<entry> [arguments]\n");
        return 1;
    }
    std::string target = argv[1];
    std::size_t comma = target.find(',');
    if (comma == std::string::npos) return 1;
    std::u16string library = qz::Utf8ToUtf16(target.substr(0, comma));
    std::string entry = target.substr(comma + 1) + "W";
    std::u16string rest;
    for (int i = 2; i < argc; ++i) {
        std::u16string arg = qz::Utf8ToUtf16(argv[i]);
        if (!rest.empty()) rest += u' ';
        bool quote = arg.empty() || arg.find_first_of(u" \t") != std::u16string::npos;
        rest += quote ? u"\"" + arg + u"\"" : arg;
    }
    win::HMODULE module = win::LoadSystemLibrary(library.c_str());
    if (module == nullptr) return 1;
    auto fn = reinterpret_cast<win::PrintUIEntryFn>(win::GetSystemProcAddress(module, entry.c_str()));
    if (fn == nullptr) return 1;
    fn(nullptr, module, rest.c_str(), win::SW_SHOW);
    return 0;
}

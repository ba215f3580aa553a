// A stand-in for the viewer library, copied under the library's file name
// into the places the starter looks. Each event is appended as one line to
// the file named by VIEWSTART_PROBE_LOG:
//   loaded <this module's file>
//   called <this module's file> mode=<m> flag=<f> path=<szPath> args=<a1>|<a2>...
// Built twice: with the entry (PROBE_HAS_ENTRY=1) and without any.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "jobview/jobview.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

namespace {

void Log(const std::string& line) {
    const char* path = std::getenv("VIEWSTART_PROBE_LOG");
    if (path == nullptr || *path == '\0') {
        return;
    }
    if (std::FILE* f = std::fopen(path, "a")) {
        std::fputs((line + "\n").c_str(), f);
        std::fclose(f);
    }
}

std::string ThisModule() {
    static const int anchor = 0;
    return qz::Utf16ToUtf8(qz::ModuleFileName(&anchor));
}

[[gnu::constructor]] void OnLoad() { Log("loaded " + ThisModule()); }

}  // namespace

#if PROBE_HAS_ENTRY
extern "C" __attribute__((visibility("default"))) int32_t QZK8Lumo(const LUMO_REQUEST* request) {
    std::string args;
    const auto argv = qz::CommandLineArguments();
    for (std::size_t i = 1; i < argv.size(); ++i) {
        args += (i > 1 ? "|" : "") + qz::Utf16ToUtf8(argv[i]);
    }
    std::u16string_view path(request->szPath, LUMO_PATH_UNITS);
    path = path.substr(0, path.find(u'\0'));
    Log("called " + ThisModule() + " mode=" + std::to_string(request->nMode) + " flag=" +
        std::to_string(request->nFlag) + " path=" + qz::Utf16ToUtf8(path) + " args=" + args);
    return LUMO_RESULT_CLOSED;
}
#endif

// A stand-in for the viewer library: records each request in the file named
// by QZ_STUB_LUMO_LOG ("mode flag path", the path in UTF-8) and returns the
// number in QZ_STUB_LUMO_RESULT (default 0).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "jobview/jobview.h"
#include "platform/text.h"

#ifndef QZ_STUB_WITHOUT_ENTRY
extern "C" [[gnu::visibility("default")]] int32_t QZK8Lumo(const LUMO_REQUEST* request) {
    if (const char* log = std::getenv("QZ_STUB_LUMO_LOG")) {
        if (std::FILE* out = std::fopen(log, "a")) {
            std::u16string path;
            for (int i = 0; i < LUMO_PATH_UNITS && request->szPath[i] != 0; ++i) {
                path += request->szPath[i];
            }
            std::fprintf(out, "%d %d %s\n", request->nMode, request->nFlag,
                         qz::Utf16ToUtf8(path).c_str());
            std::fclose(out);
        }
    }
    const char* result = std::getenv("QZ_STUB_LUMO_RESULT");
    return result != nullptr ? static_cast<int32_t>(std::strtol(result, nullptr, 0)) : 0;
}
#else
extern "C" [[gnu::visibility("default")]] int32_t QzNotTheEntry() { return 0; }
#endif

// Calls AdvancedDlg with no display at all: it must return at once and leave
// the record as it was. Exit 0 when it did.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "drvcommon/advdlgparam.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s advdlg.dll\n", argv[0]);
        return 2;
    }
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) unsetenv(name);
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto proc = reinterpret_cast<AdvancedDlgProc>(dlsym(library, kAdvancedDlgExport));
    if (proc == nullptr) return 2;
    AdvancedDlgParam param;
    std::memset(&param, 0x5A, sizeof param);
    AdvancedDlgParam before = param;
    proc(&param, 1033);
    dlclose(library);
    return std::memcmp(&param, &before, sizeof param) == 0 ? 0 : 1;
}

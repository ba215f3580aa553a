#include "library.h"

#include <dlfcn.h>

#include "platform/text.h"

namespace drvui {

CallLibrary::CallLibrary(std::u16string_view path) {
    const std::string file = qz::Utf16ToUtf8(path);
    // A name without a slash would send dlopen down the search path.
    if (file.find('/') != std::string::npos) {
        handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
}

CallLibrary::~CallLibrary() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

void* CallLibrary::Find(const char* name) const { return handle_ != nullptr ? dlsym(handle_, name) : nullptr; }

}  // namespace drvui

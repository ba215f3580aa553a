/*
 * Turns print-record path fields into bounded views, opens them for binary reading through the
 * platform's ANSI open, and reads blocks in a loop, so a short fread return does not end a block
 * early.
 */
#include "colourfiles/data_file.h"

#include <cstring>

#include "platform/root.h"

namespace rasterprep::colourfile {

std::string_view BoundedPath(const char* path) {
    if (path == nullptr) return {};
    const std::size_t length = strnlen(path, kMaxPathBytes);
    return length < kMaxPathBytes ? std::string_view(path, length) : std::string_view();
}

UniqueFile OpenForReading(std::string_view ansiPath) {
    if (ansiPath.empty()) return nullptr;
    return UniqueFile(win::FileOpenA(ansiPath, "rb"));
}

std::size_t ReadUpTo(std::FILE* file, void* out, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(out);
    std::size_t done = 0;
    while (done < size) {
        const std::size_t got = std::fread(bytes + done, 1, size - done, file);
        // A zero return means end of file or a read error; either one stops the loop.
        if (got == 0) break;
        done += got;
    }
    return done;
}

}  // namespace rasterprep::colourfile

#include "colourfiles/autosetting_file.h"

#include <cstring>

#include "colourfiles/data_file.h"
#include "colourfiles/header_check.h"
#include "imgproc/rasterprep_codes.h"

namespace rasterprep {

using colourfile::AutoSettingFile;

std::int32_t ReadAutoSettingFile(std::string_view path, AutoSettingFile& out) {
    colourfile::UniqueFile file = colourfile::OpenForReading(path);
    if (!file) return kErrAutoSettingOpen;
    unsigned char bytes[sizeof(AutoSettingFile)];
    const std::size_t got = colourfile::ReadUpTo(file.get(), bytes, sizeof bytes);
    file.reset();
    if (got < sizeof bytes) return kErrAutoSettingFile;
    std::memcpy(&out, bytes, sizeof out);
    if (!colourfile::HeaderTextIs(out.text, colourfile::kAutoSettingText) ||
        out.version != colourfile::kAutoSettingVersion) {
        return kErrAutoSettingFile;
    }
    return 0;
}

}  // namespace rasterprep

// The transparent-colour list reader on any bytes: at most the count's
// entries, each text ended within its 32 bytes, each colour 0x00BBGGRR.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "colour_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto entries = advdlg::ParseColourList(std::string_view(reinterpret_cast<const char*>(data), size));
    if (entries.size() > static_cast<std::size_t>(kMaxColourEntries)) std::abort();
    for (const advdlg::ColourEntry& e : entries) {
        if (std::memchr(e.text, 0, sizeof e.text) == nullptr) std::abort();
        if ((e.colour & 0xFF000000u) != 0) std::abort();
    }
    return 0;
}

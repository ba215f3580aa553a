// The platen list reader on any bytes: it must answer 0, -5 or -6, and on
// success hand back as many entries and ids as its count, each name ended.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platenlist/platenlist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<PlatenEntry> entries;
    std::vector<std::int32_t> ids;
    std::int32_t count = -1;
    const std::int32_t rc =
        ParsePlatenList(std::string_view(reinterpret_cast<const char*>(data), size), entries, ids, count);
    if (rc == 0) {
        if (count < 1 || count > 999 || entries.size() != static_cast<std::size_t>(count) ||
            ids.size() != entries.size())
            std::abort();
        for (const PlatenEntry& e : entries)
            if (std::memchr(e.name, 0, sizeof e.name) == nullptr || e.name[31] != 0) std::abort();
    } else if ((rc != -5 && rc != -6) || !entries.empty() || !ids.empty() || count != 0) {
        std::abort();
    }
    return 0;
}

/*
 * Reads a request's path from its fixed-size UTF-16 field and classifies the named file by its
 * first four bytes. Four zero bytes mark a print file, any other non-empty start a transfer file,
 * and a missing, unopenable or empty file is unusable.
 */
#include "request.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "platform/root.h"
#include "platform/text.h"

namespace jobview {

std::u16string RequestPath(const LUMO_REQUEST& request) {
    const char16_t* begin = request.szPath;
    const char16_t* end = std::find(begin, begin + LUMO_PATH_UNITS, u'\0');
    return std::u16string(begin, end);
}

std::filesystem::path FsPath(const std::u16string& path) { return qz::OsPath(path); }

LeadKind ReadLeadKind(const std::u16string& path) {
    if (path.empty()) return LeadKind::kUnusable;
    std::ifstream in(FsPath(path), std::ios::binary);
    if (!in) return LeadKind::kUnusable;
    std::array<char, 4> lead{};
    in.read(lead.data(), lead.size());
    const std::streamsize got = in.gcount();
    if (got <= 0) return LeadKind::kUnusable;
    // A short read of 1 to 3 bytes falls to kTransfer, even when those bytes are zero.
    if (got == 4 && std::all_of(lead.begin(), lead.end(), [](char c) { return c == 0; })) {
        return LeadKind::kPrintFile;
    }
    return LeadKind::kTransfer;
}

}  // namespace jobview

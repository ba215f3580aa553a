/*
 * Renders the file list and the manifest as text, one line per file in the span's order, each
 * ended by a line feed; the manifest adds the CRC-32 through Hex8.
 */
#include "refdata/refdata.h"

namespace qzdata {

namespace {

// Fills from the last digit back, four bits at a time, so leading zeros are kept: 0x1a gives
// "0000001a".
std::string Hex8(std::uint32_t v) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = kDigits[v & 15];
    return out;
}

}  // namespace

std::string ListText(std::span<const RefFile> files) {
    std::string out;
    for (const RefFile& f : files) out += f.name + " " + std::to_string(f.bytes.size()) + "\n";
    return out;
}

std::string ManifestText(std::span<const RefFile> files) {
    std::string out;
    for (const RefFile& f : files) {
        out += f.name + " " + std::to_string(f.bytes.size()) + " " + Hex8(Crc32(f.bytes)) + "\n";
    }
    return out;
}

}  // namespace qzdata

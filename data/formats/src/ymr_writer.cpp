/*
 * Builds a lookup-table file: the header with the table kind, then the grid's 16-bit values in the
 * order they lie in memory.
 */
#include "file_bytes.h"

namespace qzdata {

Bytes LutFileBytes(std::int32_t kind, std::span<const std::uint16_t> grid) {
    namespace cf = rasterprep::colourfile;
    Bytes out;
    // Reserving the expected total up front lets both appends run without regrowing the buffer.
    out.reserve(cf::kHeaderSize + grid.size_bytes());
    AppendRecord(out, MakeHeader(cf::kLutText, kind, 0));
    const auto* p = reinterpret_cast<const std::uint8_t*>(grid.data());
    out.insert(out.end(), p, p + grid.size_bytes());
    return out;
}

}  // namespace qzdata

/*
 * Checks that a raster command's data decodes whole, and to no more than one line, in the named
 * compression. Raw data is only measured, and PackBits is walked by ScanPackBits. Deflate data is
 * inflated into a scratch line one byte longer than a line. One zlib stream is set up on the first
 * deflate record and reused for the rest, and the destructor frees it.
 */
#include "raster_data.h"

#include <limits>

#include "packbits_scan.h"

namespace jobdump {
namespace jl = joblang;
namespace {

// `bytes`: what it decodes to; 0 where decoding stopped once past the line.
std::string TooLong(std::uint64_t bytes) {
    // For 20000 bytes the text reads "decodes to 20000 bytes"; a 0 gives "decodes to more bytes",
    // for inflation that stopped once it passed the line.
    return "decodes to " + (bytes > 0 ? std::to_string(bytes) : std::string("more")) +
           " bytes, more than a line of " + std::to_string(jl::kRasterLineDotsMax) + " dots holds (" +
           std::to_string(jl::kRasterLineBytesMax) + ")";
}

}  // namespace

// Sized once for every record: one byte over the maximum is enough to tell that a line is too
// long.
RasterDataCheck::RasterDataCheck() : line_(jl::kRasterLineBytesMax + 1) {}

RasterDataCheck::~RasterDataCheck() {
    // Only a stream that inflateInit set up is ended; a check that never saw deflate data
    // allocated nothing.
    if (zlibReady_) inflateEnd(&zlib_);
}

std::string RasterDataCheck::Fault(std::span<const std::uint8_t> data, jl::Compression mode) {
    switch (mode) {
    case jl::Compression::kRaw:
        return data.size() > jl::kRasterLineBytesMax ? TooLong(data.size()) : std::string();
    case jl::Compression::kPackBits: {
        const PackBitsScan scan = ScanPackBits(data);
        if (!scan.complete) {
            return "PackBits data ends inside a run (a literal run longer than the bytes left, or a "
                   "repeat without its byte) after " +
                   std::to_string(scan.decoded) + " decoded bytes";
        }
        return scan.decoded > jl::kRasterLineBytesMax ? TooLong(scan.decoded) : std::string();
    }
    case jl::Compression::kDeflate: return InflateFault(data);
    }
    // Reached only for a mode value outside the three cases, which is named by its number.
    return "compress mode " + std::to_string(static_cast<unsigned>(mode)) + " has no decoder";
}

std::string RasterDataCheck::InflateFault(std::span<const std::uint8_t> data) {
    // One stream object for every record: a reset is cheaper than a set-up.
    const int ready = zlibReady_ ? inflateReset(&zlib_) : inflateInit(&zlib_);
    if (ready != Z_OK) return "zlib could not be set up to decode it";
    // The flag is set only after a successful init or reset, so a failed set-up is tried again on
    // the next record.
    zlibReady_ = true;
    // A record's data is at most 65535 bytes, well within zlib's counts.
    static_assert(jl::kRasterDataMax <= std::numeric_limits<uInt>::max());
    zlib_.next_in = const_cast<Bytef*>(data.data());
    zlib_.avail_in = static_cast<uInt>(data.size());
    zlib_.next_out = line_.data();
    zlib_.avail_out = static_cast<uInt>(line_.size());
    const int status = inflate(&zlib_, Z_FINISH);
    // The output room is one byte past a line, so decoded equals kRasterLineBytesMax + 1 whenever
    // the stream would go on further. Its true length is then unknown, hence the 0 passed to
    // TooLong.
    const std::size_t decoded = line_.size() - zlib_.avail_out;
    if (decoded > jl::kRasterLineBytesMax) return TooLong(0);
    if (status == Z_STREAM_END) {
        // A complete stream must also use up the data; any bytes left after its end are counted as
        // a fault.
        if (zlib_.avail_in == 0) return {};
        return std::to_string(zlib_.avail_in) + " bytes after the end of its zlib stream";
    }
    if (status == Z_NEED_DICT) return "its zlib stream asks for a preset dictionary";
    if (status == Z_DATA_ERROR) {
        return std::string("not zlib data: ") + (zlib_.msg != nullptr ? zlib_.msg : "corrupt stream");
    }
    // Z_BUF_ERROR with input used up: the stream stops before its end.
    return "its zlib stream is cut short after " + std::to_string(decoded) + " decoded bytes";
}

}  // namespace jobdump

// Splits a transfer file into its records the way the image library's
// reader takes them: the header, then LF and mask records in pairs, each
// mask record followed by the padding its length asks for. Whatever the
// reader would refuse ends the file with an error that names the reader's
// code. Holds one record at a time.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "byte_source.h"
#include "packbits_scan.h"

namespace jobdump {

// True when the input begins with a transfer header's first bytes: "##"
// and two zero bytes. Takes nothing.
bool StartsTransferFile(ByteSource& source);

enum class TransferKind { kHeader, kLineFeed, kMask, kEof, kError };

struct TransferItem {
    TransferKind kind = TransferKind::kEof;
    std::uint64_t offset = 0;
    // kHeader, kLineFeed, kMask: the record without its padding. Valid until
    // the next item is taken.
    std::span<const std::uint8_t> record;
    std::uint32_t length = 0;  // the length field
    // kMask: the padding the reader skips, how much of it the file holds,
    // and whether those bytes are zero.
    std::uint32_t padWanted = 0;
    std::uint32_t pad = 0;
    bool padZero = true;
    // kMask: the page line of the LF record before it, left, right, the span
    // between them (width - left - right), and n = length - 4 data bytes.
    std::uint32_t line = 0;
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    std::int64_t span = 0;
    std::uint32_t n = 0;
    bool packed = false;  // n < span: the data is PackBits
    PackBitsScan scan;    // of the data as PackBits when packed, else of nothing
    // kEof: the input size.
    std::uint64_t size = 0;
    // kError: what is wrong at `offset`, and the reader's code for it.
    std::string error;
    std::int32_t code = 0;

    std::span<const std::uint8_t> data() const;
};

class TransferSplitter {
public:
    explicit TransferSplitter(ByteSource& source) : source_(source) {}

    // The next item. After kEof or kError every call repeats that item.
    const TransferItem& Next();

    bool readFailed() const { return source_.failed(); }
    // The width from the header (0 before it).
    std::uint32_t width() const { return width_; }

private:
    enum class Expect { kHeader, kLineFeed, kMask };

    const TransferItem& Fail(std::uint64_t offset, std::int32_t code, std::string text);
    const TransferItem& ReadHeader(std::uint64_t offset);
    const TransferItem& ReadLineFeed(std::uint64_t offset);
    const TransferItem& ReadMask(std::uint64_t offset);

    ByteSource& source_;
    std::vector<std::uint8_t> held_;
    TransferItem item_;
    Expect expect_ = Expect::kHeader;
    std::uint32_t width_ = 0;
    std::uint32_t line_ = 0;
    // A mask record whose data the reader refuses: listed first, then this
    // error ends the file.
    bool refusePending_ = false;
    std::string pendingText_;
    std::uint64_t pendingOffset_ = 0;
    bool done_ = false;
};

}  // namespace jobdump

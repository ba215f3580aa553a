/*
 * Turns the RGB bands of a page into a transfer file that goes through the host's write callback
 * on stream 0. Open checks the width, builds the writer and sends the file header before anything
 * else. WriteBand then reduces each row to one grey byte per pixel in line_. WriteLine trims the
 * kKeep bytes from both ends, packs the rest when that pays, and sends an LF record, a mask head
 * and the data. The first refused write sets failed_, and every later band stops at once.
 */
#include "transfer/transfer_writer.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>

#include "imgproc/rasterprep_codes.h"
#include "imgproc/transfer_format.h"
#include "transfer/grey_line.h"
#include "writer/block_records.h"
#include "writer/byte_order.h"
#include "writer/frame.h"

namespace rasterprep {

namespace {

constexpr std::int32_t kPackBits = 1;
constexpr std::int32_t kPackLimit = 99;  // percent of the span a packed span must stay below
// Stream number passed to the callback for every piece this writer hands over.
constexpr std::int32_t kSpoolStream = 0;

std::array<std::uint8_t, transfer::kHeaderSize> BuildHeader(std::int32_t width,
                                                            std::int32_t resolutionCode,
                                                            std::int32_t platenIndex) {
    std::array<std::uint8_t, transfer::kHeaderPayload> payload{};
    // The transfer offsets count from the start of the record, but Framed puts the sharp header in
    // front of the payload, so each offset is shifted back by that header's size.
    constexpr std::size_t kAt = joblang::kSharpHeaderSize;
    PutBe16(&payload[transfer::kWidthOffset - kAt], static_cast<std::uint32_t>(width));
    payload[transfer::kResolutionOffset - kAt] = Low8(resolutionCode);
    payload[transfer::kPlatenOffset - kAt] = Low8(platenIndex);
    return Framed(static_cast<joblang::Command>(transfer::kHeaderCode), payload);
}

std::array<std::uint8_t, transfer::kMaskHeadSize> BuildMaskHead(std::size_t dataBytes,
                                                                std::size_t left,
                                                                std::size_t right) {
    std::array<std::uint8_t, transfer::kMaskHeadSize> head{};
    // The length field covers the data plus the mask prefix that holds the left and right counts.
    PutSharpHeader(head.data(), static_cast<joblang::Command>(transfer::kMaskCode),
                   static_cast<std::uint32_t>(dataBytes + transfer::kMaskPrefix));
    PutBe16(&head[transfer::kLeftOffset], static_cast<std::uint32_t>(left));
    PutBe16(&head[transfer::kRightOffset], static_cast<std::uint32_t>(right));
    return head;
}

}  // namespace

YMTransferWriter::YMTransferWriter(YMWriteCallback write, void* user, std::int32_t width)
    : write_(write),
      user_(user),
      width_(width),
      line_(static_cast<std::size_t>(width)),
      packer_(kPackBits, kPackLimit, static_cast<std::size_t>(width)) {}

std::unique_ptr<YMTransferWriter> YMTransferWriter::Open(YMWriteCallback write, void* user,
                                                         std::int32_t width,
                                                         std::int32_t resolutionCode,
                                                         std::int32_t platenIndex,
                                                         std::int32_t& error) {
    error = 0;
    // An out-of-range width fails before any memory is taken or any byte is written.
    if (width < 1 || width > transfer::kMaxWidth) {
        error = kErrTransferWriterMake;
        return nullptr;
    }
    std::unique_ptr<YMTransferWriter> writer;
    try {
        writer = std::make_unique<YMTransferWriter>(write, user, width);
    } catch (const std::bad_alloc&) {
        error = kErrTransferWriterMake;
        return nullptr;
    }
    // When the host refuses the header, the new writer is destroyed here and the caller gets null.
    if (!writer->Hand(BuildHeader(width, resolutionCode, platenIndex))) {
        error = kErrTransferWrite;
        return nullptr;
    }
    return writer;
}

std::int32_t YMTransferWriter::WriteBand(const std::uint8_t* rows, std::int32_t lineCount,
                                         std::int32_t topLine) {
    // A failure is sticky: once any record has been refused, no later band writes anything.
    if (failed_) return kErrTransferWrite;
    // No LF is written for these lines, so the page lines of a null band stay blank in the file.
    if (rows == nullptr) return 0;
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(width_);
    for (std::int32_t i = 0; i < lineCount; ++i) {
        // Each source row is 3 x width bytes, and GreyLine fills the width bytes of line_ from it.
        transfer::GreyLine(rows + static_cast<std::size_t>(i) * rowBytes, line_.size(), line_.data());
        if (const std::int32_t code = WriteLine(topLine + i); code < 0) {
            failed_ = true;
            return code;
        }
    }
    return 0;
}

std::int32_t YMTransferWriter::WriteLine(std::int32_t pageLine) {
    const auto first = std::find_if(line_.begin(), line_.end(),
                                    [](std::uint8_t m) { return m != transfer::kKeep; });
    // A line made only of kKeep bytes produces no record at all, not even its LF.
    if (first == line_.end()) return 0;
    // base() of the reverse iterator points one past the last non-keep byte. For width 10 with ink
    // at 2 to 6, first is at 2 and last is at 7.
    const auto last = std::find_if(line_.rbegin(), line_.rend(),
                                   [](std::uint8_t m) { return m != transfer::kKeep; })
                          .base();
    const auto left = static_cast<std::size_t>(first - line_.begin());
    // Continuing that example, left is 2, right is 10 - 7 = 3, and the span holds 5 bytes.
    const auto right = static_cast<std::size_t>(line_.end() - last);
    const std::span<const std::uint8_t> span(&*first, static_cast<std::size_t>(last - first));

    // Compress returns nothing when the packed form does not stay under the limit; the raw span is
    // then sent.
    const std::optional<std::span<const std::uint8_t>> packed = packer_.Compress(span);
    const std::span<const std::uint8_t> data = packed ? *packed : span;
    // The head is a whole number of padding units, so handing it over on its
    // own gives the same bytes as one piece.
    static_assert(transfer::kMaskHeadSize % joblang::kRecordAlignment == 0);
    // The pieces go out in the order LF, head, data. The short-circuit stops at the first refusal,
    // so the later pieces are not sent.
    if (!Hand(BuildLineFeedRecord(pageLine)) || !Hand(BuildMaskHead(data.size(), left, right)) ||
        !Hand(data)) {
        return kErrTransferWrite;
    }
    return 0;
}

bool YMTransferWriter::Hand(std::span<const std::uint8_t> bytes) {
    if (write_ == nullptr) return false;
    // The host refuses a piece by returning a negative value; the constants 1 and 0 are passed
    // unchanged.
    return write_(bytes.data(), static_cast<std::uint32_t>(bytes.size()), user_, 1, kSpoolStream, 0) >= 0;
}

}  // namespace rasterprep

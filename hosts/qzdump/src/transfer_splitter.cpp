/*
 * Splits a transfer file with a small state machine. expect_ moves from the header to an LF
 * record, then to a mask record, then back to an LF record, and Next dispatches on it. Each record
 * is read into held_, and the item's record span points into it. The header's width and each LF's
 * line are kept in members so the mask that follows can work out its span and carry its line. A
 * mask whose PackBits data the reader would refuse is still returned, and refusePending_ makes the
 * next call return that error. An error or the end sets done_.
 */
#include "transfer_splitter.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>

#include "bytes.h"
#include "imgproc/rasterprep_codes.h"
#include "imgproc/transfer_format.h"
#include "joblang/joblang.h"

namespace jobdump {
namespace tf = rasterprep::transfer;
namespace {

// Text longer than 159 characters is cut off by snprintf.
std::string Format(const char* format, auto... args) {
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

std::string FirstBytes(std::span<const std::uint8_t> record) {
    std::string s;
    AppendHex(s, record.first(std::min(record.size(), tf::kMagicSize)));
    return s;
}

}  // namespace

bool StartsTransferFile(ByteSource& source) {
    std::array<std::uint8_t, tf::kMagicSize> first{};
    // PeekInto takes nothing from the source, so the file is still read from its first byte. Input
    // shorter than the magic returns false.
    return source.PeekInto(first) == first.size() && tf::StartsWith(first.data(), tf::kHeaderCode);
}

std::span<const std::uint8_t> TransferItem::data() const {
    // Empty for items other than masks and for a record shorter than the mask head.
    if (kind != TransferKind::kMask || record.size() < tf::kMaskHeadSize) return {};
    return record.subspan(tf::kMaskHeadSize);
}

const TransferItem& TransferSplitter::Fail(std::uint64_t offset, std::int32_t code,
                                           std::string text) {
    item_ = TransferItem{};
    item_.kind = TransferKind::kError;
    item_.offset = offset;
    item_.code = code;
    // The reader's code is appended to the text, and also kept in code.
    item_.error = std::move(text) + Format(" (reader code %" PRId32 ")", code);
    done_ = true;
    return item_;
}

const TransferItem& TransferSplitter::Next() {
    if (done_) return item_;
    // The pending error comes one call after the mask it concerns and carries that mask's offset,
    // so the mask is listed before the error.
    if (refusePending_) {
        refusePending_ = false;
        return Fail(pendingOffset_, rasterprep::kErrTransferMaskDecode, pendingText_);
    }
    const std::uint64_t offset = source_.offset();
    switch (expect_) {
    case Expect::kHeader:
        return ReadHeader(offset);
    case Expect::kLineFeed:
        // The input may end only where an LF record would begin, that is after the header or after
        // a whole mask. Input that ends where a mask is due fails in ReadMask as a short head.
        if (source_.Peek() < 0) {
            // No byte at all where an LF record would begin: the end.
            item_ = TransferItem{};
            item_.kind = TransferKind::kEof;
            item_.offset = offset;
            item_.size = offset;
            done_ = true;
            return item_;
        }
        return ReadLineFeed(offset);
    case Expect::kMask:
        return ReadMask(offset);
    }
    // Every Expect value returns above; this line only satisfies the compiler.
    return item_;
}

const TransferItem& TransferSplitter::ReadHeader(std::uint64_t offset) {
    held_.clear();
    const std::size_t got = source_.ReadAppend(tf::kHeaderSize, held_);
    if (got < tf::kHeaderSize) {
        return Fail(offset, rasterprep::kErrTransferHeader,
                    Format("transfer header cut short: %zu of %zu bytes", got, tf::kHeaderSize));
    }
    // The header's width is kept because each mask's span is computed from it.
    width_ = LoadBe16(&held_[tf::kWidthOffset]);
    item_ = TransferItem{};
    item_.kind = TransferKind::kHeader;
    item_.offset = offset;
    item_.record = held_;
    item_.length = LoadBe32(&held_[joblang::kSharpLengthOffset]);
    expect_ = Expect::kLineFeed;
    return item_;
}

const TransferItem& TransferSplitter::ReadLineFeed(std::uint64_t offset) {
    held_.clear();
    const std::size_t got = source_.ReadAppend(tf::kLineFeedSize, held_);
    if (got < tf::kLineFeedSize) {
        return Fail(offset, rasterprep::kErrTransferLineFeed,
                    Format("LF record cut short: %zu of %zu bytes", got, tf::kLineFeedSize));
    }
    if (!tf::StartsWith(held_.data(), tf::kLineFeedCode)) {
        return Fail(offset, rasterprep::kErrTransferLineFeed,
                    "LF record expected, found " + FirstBytes(held_));
    }
    // Kept for the mask record that must follow this LF record.
    line_ = LoadBe16(&held_[tf::kLineOffset]);
    item_ = TransferItem{};
    item_.kind = TransferKind::kLineFeed;
    item_.offset = offset;
    item_.record = held_;
    item_.length = LoadBe32(&held_[joblang::kSharpLengthOffset]);
    item_.line = line_;
    expect_ = Expect::kMask;
    return item_;
}

const TransferItem& TransferSplitter::ReadMask(std::uint64_t offset) {
    held_.clear();
    const std::size_t got = source_.ReadAppend(tf::kMaskHeadSize, held_);
    if (got < tf::kMaskHeadSize) {
        return Fail(offset, rasterprep::kErrTransferMaskHead,
                    Format("mask record head cut short: %zu of %zu bytes", got, tf::kMaskHeadSize));
    }
    if (!tf::StartsWith(held_.data(), tf::kMaskCode)) {
        return Fail(offset, rasterprep::kErrTransferMaskHead,
                    "mask record expected after the LF record, found " + FirstBytes(held_));
    }
    TransferItem m;
    m.kind = TransferKind::kMask;
    m.offset = offset;
    m.line = line_;
    m.length = LoadBe32(&held_[joblang::kSharpLengthOffset]);
    m.left = LoadBe16(&held_[tf::kLeftOffset]);
    m.right = LoadBe16(&held_[tf::kRightOffset]);
    // Signed and 64-bit: left + right may exceed the width.
    m.span = std::int64_t{width_} - m.left - m.right;
    // A length below the prefix would make n wrap around in the subtraction below.
    if (m.length < tf::kMaskPrefix) {
        return Fail(offset, rasterprep::kErrTransferMaskLength,
                    Format("mask length %" PRIu32 " is below %zu", m.length, tf::kMaskPrefix));
    }
    m.n = m.length - static_cast<std::uint32_t>(tf::kMaskPrefix);
    // The rules are n > span fails, n == span is raw data, and n < span is PackBits. For example,
    // with a span of 20, n = 20 is raw and n = 10 is packed.
    if (m.n > m.span) {
        return Fail(offset, rasterprep::kErrTransferMaskLength,
                    Format("mask data of %" PRIu32 " bytes is longer than its span of %" PRId64,
                           m.n, m.span));
    }
    // The data is appended after the head, so record covers both.
    const std::size_t data = source_.ReadAppend(m.n, held_) ;
    if (data < m.n) {
        return Fail(offset, rasterprep::kErrTransferMaskData,
                    Format("mask data cut short: %zu of %" PRIu32 " bytes", data, m.n));
    }
    m.record = held_;
    m.packed = m.n < m.span;
    if (m.packed) {
        m.scan = ScanPackBits(m.data());
        if (!m.scan.complete) {
            // The error is deferred rather than returned here, so the mask item with its scan is
            // still listed and checked.
            refusePending_ = true;
            pendingText_ = "mask PackBits data ends inside a run";
        } else if (m.scan.decoded != static_cast<std::uint64_t>(m.span)) {
            refusePending_ = true;
            pendingText_ = Format("mask PackBits data decodes to %" PRIu64
                                  " bytes, not its span of %" PRId64,
                                  m.scan.decoded, m.span);
        }
        // Set for every packed mask, but read only when an error is pending.
        pendingOffset_ = offset;
    }
    // The reader skips the padding the data length asks for, whatever it holds.
    m.padWanted = static_cast<std::uint32_t>(joblang::PaddedSize(m.n) - m.n);
    // The padding goes into a separate vector so that record excludes it. Near the end of input
    // fewer bytes may arrive; pad counts those that did, and padZero looks only at them, so it is
    // true when none arrived.
    std::vector<std::uint8_t> pad;
    pad.reserve(joblang::kRecordAlignment);
    m.pad = static_cast<std::uint32_t>(source_.ReadAppend(m.padWanted, pad));
    m.padZero = std::all_of(pad.begin(), pad.end(), [](std::uint8_t b) { return b == 0; });
    // held_ is not moved, so the moved item's record span still points at valid bytes.
    item_ = std::move(m);
    expect_ = Expect::kLineFeed;
    return item_;
}

}  // namespace jobdump

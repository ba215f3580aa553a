#include "transfer/transfer_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <new>
#include <span>

#include "imgproc/rasterprep_codes.h"
#include "imgproc/transfer_format.h"
#include "transfer/packbits_decode.h"

namespace rasterprep {

namespace {

bool IsNone(const TransferReader* reader) {
    return reader == nullptr || reinterpret_cast<std::intptr_t>(reader) == -1;
}

}  // namespace

YMTransferReader::YMTransferReader(TransferFile file)
    : file_(std::move(file)), data_(static_cast<std::size_t>(std::max(file_.width, 0))) {
    file_.line.resize(data_.size());
}

std::int32_t YMTransferReader::ReadMask(std::int32_t width, std::int32_t topLine,
                                        std::int32_t lineCount, std::uint8_t* mask) {
    if (width != file_.width) return kErrTransferWidth;
    if (failure_ < 0) return failure_;
    if (lineCount <= 0) return 0;
    const auto lineBytes = static_cast<std::size_t>(width);
    for (std::int32_t k = 0; k < lineCount; ++k) {
        const std::int64_t pageLine = std::int64_t{topLine} + k;
        while (file_.currentLine < pageLine) {
            if (const std::int32_t code = ReadRecord(); code < 0) {
                failure_ = code;
                return code;
            }
        }
        std::uint8_t* out = mask + static_cast<std::size_t>(k) * lineBytes;
        if (file_.currentLine == pageLine) {
            std::copy(file_.line.begin(), file_.line.end(), out);
        } else {
            std::fill_n(out, lineBytes, transfer::kKeep);
        }
    }
    return 0;
}

std::int32_t YMTransferReader::ReadRecord() {
    std::FILE* in = file_.file.get();
    std::array<std::uint8_t, transfer::kLineFeedSize> lf{};
    const std::size_t got = std::fread(lf.data(), 1, lf.size(), in);
    if (got == 0) {
        file_.currentLine = kEndOfFile;
        return 0;
    }
    if (got < lf.size() || !transfer::StartsWith(lf.data(), transfer::kLineFeedCode)) {
        return kErrTransferLineFeed;
    }
    file_.currentLine = static_cast<std::int32_t>(joblang::LoadBe16(&lf[transfer::kLineOffset]));

    std::array<std::uint8_t, transfer::kMaskHeadSize> head{};
    if (std::fread(head.data(), 1, head.size(), in) < head.size() ||
        !transfer::StartsWith(head.data(), transfer::kMaskCode)) {
        return kErrTransferMaskHead;
    }
    // The length is unsigned and may be anything: a length below the prefix,
    // or data longer than the span, is refused before anything is read.
    const std::uint32_t length = joblang::LoadBe32(&head[joblang::kSharpLengthOffset]);
    const std::uint32_t left = joblang::LoadBe16(&head[transfer::kLeftOffset]);
    const std::uint32_t right = joblang::LoadBe16(&head[transfer::kRightOffset]);
    const std::int64_t span = std::int64_t{file_.width} - left - right;
    if (length < transfer::kMaskPrefix) return kErrTransferMaskLength;
    const std::int64_t n = std::int64_t{length} - static_cast<std::int64_t>(transfer::kMaskPrefix);
    if (span < n) return kErrTransferMaskLength;

    std::fill(file_.line.begin(), file_.line.end(), transfer::kKeep);
    const std::span<std::uint8_t> data(data_.data(), static_cast<std::size_t>(n));
    if (std::fread(data.data(), 1, data.size(), in) < data.size()) return kErrTransferMaskData;
    const std::span<std::uint8_t> target(file_.line.data() + left, static_cast<std::size_t>(span));
    if (n < span) {
        // Decoded from its own buffer: a repeat run expands past the control
        // bytes still to be read.
        if (!transfer::DecodePackBits(data, target)) return kErrTransferMaskDecode;
    } else {
        std::copy(data.begin(), data.end(), target.begin());
    }

    const std::size_t pad = joblang::PaddedSize(static_cast<std::size_t>(n)) - static_cast<std::size_t>(n);
    std::array<std::uint8_t, joblang::kRecordAlignment> skip{};
    // A file that ends inside the padding ends at the next read.
    static_cast<void>(std::fread(skip.data(), 1, pad, in));
    return 0;
}

std::int32_t YMTransferReader::Release() {
    file_.file.reset();
    file_.line = {};
    data_ = {};
    return 0;
}

std::unique_ptr<TransferReader> MakeYMTransferReader(TransferFile file, std::int32_t& error) {
    error = 0;
    try {
        return std::make_unique<YMTransferReader>(std::move(file));
    } catch (const std::bad_alloc&) {
        return nullptr;  // error 0 on null: counted as no memory
    }
}

std::int32_t ReadYMTransferMask(TransferReader* reader, std::int32_t width, std::int32_t topLine,
                                std::int32_t lineCount, std::uint8_t* mask) {
    if (IsNone(reader)) return kErrTransferMaskDecode;
    return reader->ReadMask(width, topLine, lineCount, mask);
}

}  // namespace rasterprep

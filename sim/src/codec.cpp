#include "sim/codec.h"

#include <algorithm>
#include <cstring>

#include "joblang/joblang.h"

namespace qzsim {
namespace {

using namespace joblang;

constexpr std::uint8_t kStartIntro[5] = {kEsc, 0x7C, 0x31, 0x30, kStartCommandByte};
constexpr std::uint8_t kEndIntro[5] = {kEsc, 0x7C, 0x31, 0x30, kEndCommandByte};

class Decoder {
public:
    explicit Decoder(std::span<const std::uint8_t> bytes) : b_(bytes) {}

    DecodedJob Run() {
        std::size_t pos = CountZeros(0);
        if (pos == b_.size()) return Fail(rule::kNoStart, 0);
        if (pos + kStartCommandSize > b_.size() || !Matches(pos, kStartIntro)) {
            return Fail(rule::kStartCommand, pos);
        }
        job_.type = b_[pos + kJobTypeOffset];
        const bool print = job_.type == static_cast<std::uint8_t>(JobType::kPrint);
        if (pos != kLeadInZeros) Add(rule::kLeadIn, pos);
        if (b_[pos + kStartCodeOffset] != kStartCodePrint) Add(rule::kStartCode, pos + kStartCodeOffset);
        if (!print && job_.type != static_cast<std::uint8_t>(JobType::kRequest)) {
            Add(rule::kJobType, pos + kJobTypeOffset);
        }
        job_.id = LoadBe32(&b_[pos + kStartStampOffset]);
        if (!print) {
            const std::size_t reserved = FirstNonZero(pos + 7, pos + 8) != npos
                                             ? pos + 7
                                             : FirstNonZero(pos + kInkConfigOffset, pos + kStartCommandSize);
            if (reserved != npos) Add(rule::kStartReserved, reserved);
        }
        pos += kStartCommandSize;

        // Commands; a request has them back to back, a print job pads them.
        bool gapNoted = false;
        for (;;) {
            if (pos >= b_.size()) return Fail(rule::kNoEnd, pos);
            const std::uint8_t c = b_[pos];
            if (c == 0) {
                if (!print && !gapNoted) Add(rule::kItemGap, pos);
                gapNoted = true;
                pos = CountZeros(pos);
                continue;
            }
            gapNoted = false;
            if (c == kSharp) {
                if (pos + 1 >= b_.size() || b_[pos + 1] != kSharp) return Fail(rule::kItemHeader, pos);
                if (pos + kSharpHeaderSize > b_.size()) return Fail(rule::kItemTruncated, pos);
                const std::uint32_t length = LoadBe32(&b_[pos + kSharpLengthOffset]);
                if (length > b_.size() - pos - kSharpHeaderSize) return Fail(rule::kItemTruncated, pos);
                Item item;
                item.code = LoadBe16(&b_[pos + kSharpCodeOffset]);
                item.offset = pos;
                const auto* data = b_.data() + pos + kSharpHeaderSize;
                item.data.assign(data, data + length);
                job_.items.push_back(std::move(item));
                pos += kSharpHeaderSize + length;
                continue;
            }
            if (c == kEsc) break;
            return Fail(rule::kStrayByte, pos);
        }

        // The end command.
        if (pos + kEndCommandSize > b_.size() || !Matches(pos, kEndIntro)) {
            return Fail(rule::kEndCommand, pos);
        }
        if (!print) {
            if (b_[pos + kEndCodeOffset] != 0) Add(rule::kEndCode, pos + kEndCodeOffset);
            std::size_t reserved = FirstNonZero(pos + 6, pos + kEndStampOffset);
            if (reserved == npos) reserved = FirstNonZero(pos + kEndStampOffset + 4, pos + kEndCommandSize);
            if (reserved != npos) Add(rule::kEndReserved, reserved);
            if (LoadBe32(&b_[pos + kEndStampOffset]) != job_.id) Add(rule::kEndId, pos + kEndStampOffset);
        }
        pos += kEndCommandSize;

        // Nothing but zeros after it; a request has 2048 + p of them,
        // 1 <= p <= 10240, and a length that is a multiple of 10240.
        const std::size_t zerosEnd = CountZeros(pos);
        if (zerosEnd != b_.size()) {
            Add(rule::kTrailingBytes, zerosEnd);
        } else if (!print) {
            const std::size_t zeros = zerosEnd - pos;
            if (zeros < kRequestTailZeros) {
                Add(rule::kTailZeros, pos);
            } else if (zeros == kRequestTailZeros) {
                Add(rule::kPaddingMissing, zerosEnd);
            } else if (zeros - kRequestTailZeros > kRequestAlignment ||
                       b_.size() % kRequestAlignment != 0) {
                Add(rule::kPaddingLength, zerosEnd);
            }
        }
        return std::move(job_);
    }

private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    std::size_t CountZeros(std::size_t pos) const {
        while (pos < b_.size() && b_[pos] == 0) ++pos;
        return pos;
    }
    std::size_t FirstNonZero(std::size_t first, std::size_t last) const {
        for (std::size_t i = first; i < last; ++i) {
            if (b_[i] != 0) return i;
        }
        return npos;
    }
    bool Matches(std::size_t pos, const std::uint8_t (&intro)[5]) const {
        return std::equal(intro, intro + 5, b_.begin() + static_cast<std::ptrdiff_t>(pos));
    }
    void Add(const char* name, std::size_t offset) { job_.violations.push_back({name, offset}); }
    DecodedJob Fail(const char* name, std::size_t offset) {
        Add(name, offset);
        return std::move(job_);
    }

    std::span<const std::uint8_t> b_;
    DecodedJob job_;
};

// resize + memcpy rather than a range insert, which GCC 12 at -O2 misreads
// as an overflow when the vector is empty (-Wstringop-overflow).
void Append(std::vector<std::uint8_t>& out, const std::uint8_t* p, std::size_t n) {
    if (n == 0) return;
    const std::size_t at = out.size();
    out.resize(at + n);
    std::memcpy(out.data() + at, p, n);
}

}  // namespace

DecodedJob DecodeJob(std::span<const std::uint8_t> job) { return Decoder(job).Run(); }

DecodedJob DecodeRequest(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2 || bytes[0] != kFrameMark || bytes[1] != kFrameMark) return DecodeJob(bytes);
    std::vector<Violation> frame;
    if (bytes.size() < kFrameHeaderSize) {
        DecodedJob job;
        job.violations.push_back({rule::kFrameShort, bytes.size()});
        return job;
    }
    if (bytes[2] != 0 || bytes[3] != 0) frame.push_back({rule::kFrameReserved, 2});
    const std::size_t length = LoadBe32(bytes.data() + kFrameLengthOffset);
    auto payload = bytes.subspan(kFrameHeaderSize);
    if (length > payload.size()) {
        frame.push_back({rule::kFrameShort, bytes.size()});
    } else if (length < payload.size()) {
        frame.push_back({rule::kExtraFrame, kFrameHeaderSize + length});
        payload = payload.first(length);
    }
    DecodedJob job = DecodeJob(payload);
    for (Violation& v : job.violations) v.offset += kFrameHeaderSize;
    job.violations.insert(job.violations.begin(), frame.begin(), frame.end());
    return job;
}

std::vector<std::uint8_t> EncodeAnswer(std::uint32_t id, const std::vector<Item>& items,
                                       const EncodeOptions& options) {
    std::vector<std::uint8_t> out;
    std::uint8_t start[kStartCommandSize] = {};
    std::copy(std::begin(kStartIntro), std::end(kStartIntro), start);
    start[kStartCodeOffset] = kStartCodePrint;
    start[kJobTypeOffset] = static_cast<std::uint8_t>(JobType::kRequest);
    PutBe32(start + kStartStampOffset, id);
    Append(out, start, sizeof start);
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::uint8_t header[kSharpHeaderSize] = {kSharp, kSharp};
        PutBe16(header + kSharpCodeOffset, items[i].code);
        PutBe32(header + kSharpLengthOffset, static_cast<std::uint32_t>(items[i].data.size()));
        Append(out, header, sizeof header);
        Append(out, items[i].data.data(), items[i].data.size());
        if (i == 0 && options.strayByteBetweenItems) out.push_back(0x41);
        if (i == 0 && options.sharpThenOther) {
            out.push_back(kSharp);
            out.push_back('x');
        }
    }
    if (options.noEndCommand) return out;
    std::uint8_t end[kEndCommandSize] = {};
    std::copy(std::begin(kEndIntro), std::end(kEndIntro), end);
    PutBe32(end + kEndStampOffset, id);
    Append(out, end, options.endCutAfterIntroducer ? kEndIntroducerSize : sizeof end);
    return out;
}

std::vector<std::uint8_t> FrameHeader(std::uint32_t length, std::uint16_t reserved) {
    std::vector<std::uint8_t> header(kFrameHeaderSize, 0);
    header[0] = kFrameMark;
    header[1] = kFrameMark;
    PutBe16(header.data() + kFrameReservedOffset, reserved);
    PutBe32(header.data() + kFrameLengthOffset, length);
    return header;
}

}  // namespace qzsim

/*
 * Reads and writes the job language. JobDecoder is a state machine that takes a job's bytes in
 * pieces of any size and walks them in order: lead-in zeros, the start command, then items and
 * padding, the end command and the trailing zeros. Each rule broken becomes a violation at its
 * byte offset, and some breaches stop decoding. Finish then reports what the final state left
 * missing and hands over the decoded job. DecodeJob and DecodeRequest decode a whole buffer, the
 * latter unwrapping a frame header first. EncodeAnswer and FrameHeader build the bytes sent back,
 * with options for deliberately malformed answers.
 */
#include "sim/codec.h"

#include <algorithm>
#include <cstring>

#include "append_bytes.h"
#include "joblang/joblang.h"

namespace qzsim {
namespace {

using namespace joblang;

// Start and end commands share their first four bytes and differ only in the fifth, so one
// comparison against these tells which command is being read.
constexpr std::uint8_t kStartIntro[5] = {kEsc, 0x7C, 0x31, 0x30, kStartCommandByte};
constexpr std::uint8_t kEndIntro[5] = {kEsc, 0x7C, 0x31, 0x30, kEndCommandByte};

}  // namespace

// ---- JobDecoder ------------------------------------------------------------------

namespace {

// The first byte of [p, p + n) that is not zero, or p + n.
const std::uint8_t* SkipZeros(const std::uint8_t* p, std::size_t n) {
    return std::find_if(p, p + n, [](std::uint8_t b) { return b != 0; });
}

// The index of the first non-zero byte of bytes[first, last), or `last`.
std::size_t FirstNonZero(const std::uint8_t* bytes, std::size_t first, std::size_t last) {
    // Returns an index counted from `bytes`, so a result equal to `last` means the range was all
    // zeros; callers compare it with a command size.
    return static_cast<std::size_t>(SkipZeros(bytes + first, last - first) - bytes);
}

}  // namespace

bool JobDecoder::InProgress() const {
    return state_ == State::kCommands || state_ == State::kItemHeader || state_ == State::kItemData ||
           state_ == State::kEnd;
}

void JobDecoder::Add(const char* rule, std::uint64_t offset) {
    job_.violations.push_back({rule, static_cast<std::size_t>(offset)});
}

void JobDecoder::Stop(const char* rule, std::uint64_t offset) {
    Add(rule, offset);
    state_ = State::kStopped;
}

// Compares only the intro bytes that have arrived so far, so a wrong byte stops the decoder at
// once rather than after the whole command. For example, with two bytes taken, only two are
// compared.
bool JobDecoder::IntroMatches(const std::uint8_t (&intro)[5]) {
    if (std::equal(intro, intro + std::min(commandSize_, sizeof intro), command_)) return true;
    Stop(state_ == State::kStart ? rule::kStartCommand : rule::kEndCommand, at_);
    return false;
}

// Runs only once the start command is whole. `at_` is where it began, which equals the number of
// zeros before it; any other count than kLeadInZeros is a lead-in breach.
void JobDecoder::StartCommandIn() {
    const std::uint8_t* c = command_;
    started_ = true;
    job_.type = c[kJobTypeOffset];
    print_ = job_.type == static_cast<std::uint8_t>(JobType::kPrint);
    if (at_ != kLeadInZeros) Add(rule::kLeadIn, at_);
    if (c[kStartCodeOffset] != kStartCodePrint) Add(rule::kStartCode, at_ + kStartCodeOffset);
    if (!print_ && job_.type != static_cast<std::uint8_t>(JobType::kRequest)) Add(rule::kJobType, at_ + kJobTypeOffset);
    job_.id = LoadBe32(c + kStartStampOffset);
    if (!print_) {
        // Byte 7, then bytes 12-31.
        std::size_t reserved = c[7] != 0 ? 7 : FirstNonZero(c, kInkConfigOffset, kStartCommandSize);
        if (reserved != kStartCommandSize) Add(rule::kStartReserved, at_ + reserved);
    }
    state_ = State::kCommands;
}

void JobDecoder::EndCommandIn() {
    const std::uint8_t* c = command_;
    // Only a request's end command is checked: its code, its reserved bytes and a stamp that must
    // equal the start command's id.
    if (!print_) {
        if (c[kEndCodeOffset] != 0) Add(rule::kEndCode, at_ + kEndCodeOffset);
        // Bytes 6-7, then 12-15: all but the code and the stamp.
        std::size_t reserved = FirstNonZero(c, 6, kEndStampOffset);
        if (reserved == kEndStampOffset) reserved = FirstNonZero(c, kEndStampOffset + 4, kEndCommandSize);
        if (reserved != kEndCommandSize) Add(rule::kEndReserved, at_ + reserved);
        if (LoadBe32(c + kEndStampOffset) != job_.id) Add(rule::kEndId, at_ + kEndStampOffset);
    }
    // Marks where the trailing zeros begin; Finish counts them from here.
    tailFrom_ = pos_;
    state_ = State::kTail;
}

// Pieces may split a command or item anywhere; all state lives in members, so the next call
// resumes mid-command. `pos_` counts bytes across every call.
void JobDecoder::Feed(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    const auto pass = [&](std::size_t k) {
        p += k;
        n -= k;
        pos_ += k;
    };
    // Passes the zeros at p; true when a byte that is not zero follows.
    const auto passZeros = [&] {
        pass(static_cast<std::size_t>(SkipZeros(p, n) - p));
        return n != 0;
    };
    // Takes bytes into command_ until it holds `size`; true once it does.
    const auto take = [&](std::size_t size) {
        const std::size_t k = std::min(n, size - commandSize_);
        std::memcpy(command_ + commandSize_, p, k);
        commandSize_ += k;
        pass(k);
        return commandSize_ == size;
    };
    // Some cases only switch state and leave the current byte for the next case to consume.
    while (n != 0) {
        switch (state_) {
        case State::kLeadIn:
            if (!passZeros()) break;
            // The start command's offset is also the number of lead-in zeros before it.
            at_ = pos_;
            commandSize_ = 0;
            state_ = State::kStart;
            break;
        case State::kStart: {
            const bool whole = take(kStartCommandSize);
            if (IntroMatches(kStartIntro) && whole) StartCommandIn();
            break;
        }
        case State::kCommands:
            // A request has its commands back to back, a print job pads them.
            if (*p == 0) {
                // `gapNoted_` makes a run of zeros report once, even when it is split across
                // pieces.
                if (!print_ && !gapNoted_) Add(rule::kItemGap, pos_);
                gapNoted_ = true;
                passZeros();
                break;
            }
            gapNoted_ = false;
            at_ = pos_;
            commandSize_ = 0;
            if (*p == kSharp) {
                state_ = State::kItemHeader;
            } else if (*p == kEsc) {
                state_ = State::kEnd;
            } else {
                Stop(rule::kStrayByte, pos_);
            }
            break;
        case State::kItemHeader: {
            const bool whole = take(kSharpHeaderSize);
            // Checked as soon as two bytes have arrived, so a '#' followed by another byte stops
            // before the rest of the header is awaited.
            if (commandSize_ >= 2 && command_[1] != kSharp) {
                Stop(rule::kItemHeader, at_);
                break;
            }
            if (!whole) break;
            item_ = Item{LoadBe16(command_ + kSharpCodeOffset), {}, static_cast<std::size_t>(at_)};
            itemLeft_ = LoadBe32(command_ + kSharpLengthOffset);
            // With any setting other than Items::kAll, only the first job-name item keeps its
            // data; other items are passed over without holding their bytes.
            keepItem_ = items_ == Items::kAll || (item_.code == CodeOf(Command::kJobName) && !nameKept_);
            state_ = State::kItemData;
            [[fallthrough]];
        }
        case State::kItemData: {
            // The item grows with what arrives: its length field is never
            // taken for a size to hold.
            const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, itemLeft_));
            if (keepItem_) detail::AppendBytes(item_.data, std::span(p, k));
            pass(k);
            itemLeft_ -= k;
            // A zero-length item reaches this point straight from the header and is recorded
            // empty.
            if (itemLeft_ != 0) break;
            if (keepItem_) {
                nameKept_ = nameKept_ || item_.code == CodeOf(Command::kJobName);
                job_.items.push_back(std::move(item_));
            }
            item_ = Item{};
            state_ = State::kCommands;
            break;
        }
        case State::kEnd: {
            const bool whole = take(kEndCommandSize);
            if (IntroMatches(kEndIntro) && whole) EndCommandIn();
            break;
        }
        case State::kTail:
            // Nothing but zeros after the end command.
            if (passZeros()) Stop(rule::kTrailingBytes, pos_);
            break;
        case State::kStopped:
            pass(n);
            break;
        }
    }
}

DecodedJob JobDecoder::Finish() {
    // The state that decoding ended in names what was missing or cut short.
    switch (state_) {
    case State::kLeadIn: Add(rule::kNoStart, 0); break;
    case State::kStart: Add(rule::kStartCommand, at_); break;
    case State::kCommands: Add(rule::kNoEnd, pos_); break;
    // A lone '#' at the end is no item header; a header or data cut short
    // is a truncated item.
    case State::kItemHeader: Add(commandSize_ < 2 ? rule::kItemHeader : rule::kItemTruncated, at_); break;
    case State::kItemData: Add(rule::kItemTruncated, at_); break;
    case State::kEnd: Add(rule::kEndCommand, at_); break;
    case State::kTail:
        // A request has 2048 + p zeros after the end command, 1 <= p <=
        // 10240, and a length that is a multiple of 10240.
        if (!print_) {
            const std::uint64_t zeros = pos_ - tailFrom_;
            // Taking the numbers from the comment above, 2048 zeros exactly means the padding is
            // missing. 3000 zeros ending on a multiple of 10240 is valid. More than 2048 + 10240
            // zeros, or an unaligned end, is a padding-length breach.
            if (zeros < kRequestTailZeros) {
                Add(rule::kTailZeros, tailFrom_);
            } else if (zeros == kRequestTailZeros) {
                Add(rule::kPaddingMissing, pos_);
            } else if (zeros - kRequestTailZeros > kRequestAlignment || pos_ % kRequestAlignment != 0) {
                Add(rule::kPaddingLength, pos_);
            }
        }
        break;
    case State::kStopped: break;
    }
    state_ = State::kStopped;
    // The state is left stopped, so any later Feed ignores its bytes.
    return std::move(job_);
}

DecodedJob DecodeJob(std::span<const std::uint8_t> job) {
    JobDecoder decoder;
    decoder.Feed(job);
    return decoder.Finish();
}

DecodedJob DecodeRequest(std::span<const std::uint8_t> bytes) {
    // Input without two frame marks is decoded as a bare job, and its offsets are not shifted.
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
    // A payload shorter than announced is still decoded as far as it goes. A longer one is cut to
    // the announced length, and the extra bytes are noted at their offset.
    if (length > payload.size()) {
        frame.push_back({rule::kFrameShort, bytes.size()});
    } else if (length < payload.size()) {
        frame.push_back({rule::kExtraFrame, kFrameHeaderSize + length});
        payload = payload.first(length);
    }
    DecodedJob job = DecodeJob(payload);
    // Shifts the job's offsets to positions in the framed bytes, and puts the frame's own breaches
    // first.
    for (Violation& v : job.violations) v.offset += kFrameHeaderSize;
    job.violations.insert(job.violations.begin(), frame.begin(), frame.end());
    return job;
}

// Builds a request-type job whose start and end stamps both carry `id`. Bytes not set are zero, so
// the reserved fields are clean.
std::vector<std::uint8_t> EncodeAnswer(std::uint32_t id, const std::vector<Item>& items,
                                       const EncodeOptions& options) {
    std::vector<std::uint8_t> out;
    std::uint8_t start[kStartCommandSize] = {};
    std::copy(std::begin(kStartIntro), std::end(kStartIntro), start);
    start[kStartCodeOffset] = kStartCodePrint;
    start[kJobTypeOffset] = static_cast<std::uint8_t>(JobType::kRequest);
    PutBe32(start + kStartStampOffset, id);
    detail::AppendBytes(out, start);
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::uint8_t header[kSharpHeaderSize] = {kSharp, kSharp};
        PutBe16(header + kSharpCodeOffset, items[i].code);
        // Each item's length is written as 32 bits from its data size.
        PutBe32(header + kSharpLengthOffset, static_cast<std::uint32_t>(items[i].data.size()));
        detail::AppendBytes(out, header);
        detail::AppendBytes(out, items[i].data);
        // The stray byte and the '#' 'x' pair are injected only after the first item.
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
    // With endCutAfterIntroducer, only the introducer bytes of the end command are sent.
    detail::AppendBytes(out, std::span(end).first(options.endCutAfterIntroducer ? kEndIntroducerSize : sizeof end));
    return out;
}

// The header is two frame marks, the reserved field and the big-endian payload length.
std::vector<std::uint8_t> FrameHeader(std::uint32_t length, std::uint16_t reserved) {
    std::vector<std::uint8_t> header(kFrameHeaderSize, 0);
    header[0] = kFrameMark;
    header[1] = kFrameMark;
    PutBe16(header.data() + kFrameReservedOffset, reserved);
    PutBe32(header.data() + kFrameLengthOffset, length);
    return header;
}

}  // namespace qzsim

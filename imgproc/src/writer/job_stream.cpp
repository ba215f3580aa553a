/*
 * Moves every record of a job stream to the host's write callback and keeps the stream's byte and
 * checksum counts. HandToHost is the only call into the callback. WriteCountedRecord and
 * WriteSplitRecord hand a record over and then count it through YMStreamWrite, which in verify
 * mode copies the record and follows it with a checksum command. WriteRaw and YMWriteZeros count
 * into totalBytes only. Counting follows the host's acceptance, so a refused record adds nothing
 * to either count.
 */
#include "writer/job_stream.h"

#include <array>
#include <limits>

#include "imgproc/rasterprep_codes.h"
#include "joblang/joblang.h"
#include "writer/checksum.h"

namespace rasterprep {

namespace {

// Returned for a missing callback or an oversized piece, apart from whatever negative values the
// host itself returns.
constexpr std::int32_t kFailedWrite = -1;

void CopyIfVerifying(const YMJobStream& s, std::span<const std::uint8_t> head,
                     std::span<const std::uint8_t> body = {}) {
    if (s.mode == kStreamModeVerify && s.verifyCopy) s.verifyCopy->Append(head, body);
}

// The checksum command after a counted record, on the record's stream.
std::int32_t WriteChecksum(YMJobStream& s, std::uint32_t sum) {
    // Checksum numbers rise per stream and start at 1, so the first checksum record carries 1.
    ++s.checksumCount;
    const auto record = BuildChecksumRecord(static_cast<std::uint32_t>(s.checksumCount), sum);
    // The checksum goes to the record's own stream with pad4 set. It is added to totalBytes but
    // not to blockBytes, so blockBytes leaves checksums out.
    if (HandToHost(s, s.number, record, true) < 0) return kErrChecksumWrite;
    CopyIfVerifying(s, record);
    s.totalBytes += record.size();
    return 0;
}

}  // namespace

std::int32_t HandToHost(const YMJobStream& s, std::int32_t number,
                        std::span<const std::uint8_t> bytes, bool pad4) {
    // The callback takes a 32-bit length, so a longer piece fails instead of being truncated.
    if (s.callback == nullptr || bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        return kFailedWrite;
    }
    // An empty piece still goes with a valid address: null data means a flush.
    static constexpr std::uint8_t kNothing = 0;
    const std::uint8_t* data = bytes.empty() ? &kNothing : bytes.data();
    return s.callback(data, static_cast<std::uint32_t>(bytes.size()), s.user, pad4 ? 1 : 0, number,
                      0);
}

std::int32_t RequestFlush(const YMJobStream& s) {
    if (s.callback == nullptr) return kFailedWrite;
    // The flush request is null data, length 0 and a final argument of 1. Ordinary writes always
    // pass a non-null pointer and 0.
    return s.callback(nullptr, 0, s.user, 0, s.number, 1);
}

std::int32_t YMStreamWrite(YMJobStream& s, std::span<const std::uint8_t> head,
                           std::span<const std::uint8_t> body) {
    // Head and body are padded as one record. For example, an 8-byte head and a 13-byte body count
    // as 24 bytes, not 8 + 16.
    const std::uint64_t padded = joblang::PaddedSize(head.size() + body.size());
    std::int32_t result = 0;
    if (s.mode == kStreamModeVerify) {
        // The sum is wanted only here: normal output never pays for it.
        const std::uint32_t sum = WordSum(head) + WordSum(body, head.size());
        CopyIfVerifying(s, head, body);
        result = WriteChecksum(s, sum);
    } else if (s.mode != kStreamModeNormal) {
        result = kErrStreamMode;
    }
    // The record is counted even when its checksum failed or the mode is invalid, matching what
    // the host already received.
    s.blockBytes += padded;
    s.totalBytes += padded;
    return result;
}

std::int32_t WriteCountedRecord(YMJobStream& s, std::int32_t number,
                                std::span<const std::uint8_t> record, std::int32_t failCode) {
    if (HandToHost(s, number, record, true) < 0) return failCode;
    return YMStreamWrite(s, record);
}

std::int32_t WriteSplitRecord(YMJobStream& s, std::int32_t number, std::span<const std::uint8_t> head,
                              std::span<const std::uint8_t> body, std::int32_t headFailCode,
                              std::int32_t bodyFailCode) {
    // The head goes unpadded and the body padded, so the host pads once after the whole record. A
    // refused head means the body is never sent.
    if (HandToHost(s, number, head, false) < 0) return headFailCode;
    if (HandToHost(s, number, body, true) < 0) return bodyFailCode;
    return YMStreamWrite(s, head, body);
}

std::int32_t WriteRaw(YMJobStream& countedIn, std::int32_t number,
                      std::span<const std::uint8_t> bytes) {
    // The callback's own result is passed through, both negative on failure and non-negative on
    // success.
    const std::int32_t result = HandToHost(countedIn, number, bytes, true);
    if (result < 0) return result;
    CopyIfVerifying(countedIn, bytes);
    countedIn.totalBytes += joblang::PaddedSize(bytes.size());
    return result;
}

std::int32_t YMWriteZeros(YMJobStream& s, std::size_t count) {
    static constexpr std::array<std::uint8_t, kMaxZeroWrite> kZeros{};
    // A request larger than the static zero buffer fails without writing anything.
    if (count > kZeros.size()) return kErrZerosWrite;
    if (WriteRaw(s, s.number, std::span(kZeros.data(), count)) < 0) return kErrZerosWrite;
    return 0;
}

}  // namespace rasterprep

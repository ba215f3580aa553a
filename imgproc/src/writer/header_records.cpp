/*
 * Builds the fixed-size payloads of the job header records and the job name payload from the host,
 * job and print parameters. Each builder starts from a zeroed array (driver settings2 from 0xFE)
 * and writes its fields at fixed offsets. Multi-byte numbers are big-endian except the settings
 * time, and wider values are cut to their low byte with Low8. Text fields are read only up to
 * their first NUL; a field without one gives no length.
 */
#include "writer/header_records.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/text.h"
#include "writer/byte_order.h"

namespace rasterprep {

namespace {

// Length of a NUL-terminated text inside a fixed field; nullopt without a NUL.
template <std::size_t N>
std::optional<std::size_t> FieldLength(const char (&field)[N]) {
    // memchr looks only within the N bytes of the field, so an unterminated field is never read
    // beyond it.
    const void* nul = std::memchr(field, 0, N);
    if (nul == nullptr) return std::nullopt;
    return static_cast<std::size_t>(static_cast<const char*>(nul) - field);
}

}  // namespace

std::array<std::uint8_t, joblang::kOutputTargetPayload> OutputTargetPayload(
    std::int32_t outputTarget) {
    std::array<std::uint8_t, joblang::kOutputTargetPayload> p{};
    // Only target 1 writes 1; 0, 2 and any other value write 0.
    p[0] = outputTarget == 1 ? 1 : 0;
    return p;
}

std::array<std::uint8_t, joblang::kDriverVersionPayload> DriverVersionPayload(
    const YMHostInfo& host) {
    std::array<std::uint8_t, joblang::kDriverVersionPayload> p{};
    // Bytes 1-3 stay zero between the source kind and the first version.
    p[0] = host.sourceKind;
    PutBe32(&p[4], host.hostVersion);
    PutBe32(&p[8], host.secondVersion);
    PutBe32(&p[12], host.uiVersion);
    return p;
}

std::array<std::uint8_t, joblang::kDriverPcInfoPayload> DriverPcInfoPayload(const PC_INFO& pc) {
    // Bytes 0-51 are the record as it stands (flag, OS version, zero byte,
    // CPU name); the three memory sizes follow big-endian, then a 1.
    constexpr std::size_t kVerbatim = offsetof(PC_INFO, totalPhysMb);
    static_assert(kVerbatim == 52);
    std::array<std::uint8_t, joblang::kDriverPcInfoPayload> p{};
    // Copies the leading bytes as they lie in memory, so their layout follows PC_INFO's; the
    // static_assert stops the build if the fields before totalPhysMb change size.
    std::memcpy(p.data(), &pc, kVerbatim);
    PutBe16(&p[52], pc.totalPhysMb);
    PutBe16(&p[54], pc.availPhysMb);
    PutBe16(&p[56], pc.availVirtMb);
    p[58] = 1;
    return p;
}

std::array<std::uint8_t, joblang::kDriverSettingsPayload> DriverSettings3Payload(
    const YMJobParam& job, std::int32_t streamMode2) {
    std::array<std::uint8_t, joblang::kDriverSettingsPayload> p{};
    p[0] = job.uniDirectional != 0 ? 1 : 0;
    // Byte 2 is always 1, and the bytes after it stay zero.
    p[1] = streamMode2 != 0 ? 1 : 0;
    p[2] = 1;
    return p;
}

std::array<std::uint8_t, joblang::kDriverSettingsPayload> DriverSettingsPayload(
    const YMJobParam& job, const YMPrintParam& print, std::uint32_t time) {
    const YMWhiteParam& white = print.white;
    std::array<std::uint8_t, joblang::kDriverSettingsPayload> p{};
    p[0] = 0x00;
    p[1] = 0x07;
    // This is the only little-endian store in this file.
    PutLe32(&p[2], time);
    p[6] = Low8(print.saturation);
    p[7] = Low8(print.contrast);
    // Stored as 10 minus the step; for example, step 3 writes 7.
    p[8] = Low8(10 - print.inkVolumeStep);
    p[9] = Low8(print.inkType);
    p[10] = Low8(job.uniDirectional);
    p[11] = job.backgroundBlack == 0 ? 1 : 0;
    // Bit 1 is set for ink selection 3 and bit 0 for black off, so both together give 3.
    p[12] = static_cast<std::uint8_t>((job.inkSelect == 3 ? 2 : 0) | (print.blackOff != 0 ? 1 : 0));
    p[13] = Low8(white.mask);
    p[14] = Low8(white.passCount);
    p[15] = Low8(white.highlight);
    p[16] = Low8(print.transparentColorOn);
    // The colour is read as a 32-bit value whose low byte is red, then green, then blue.
    const auto colour = static_cast<std::uint32_t>(print.transparentColor);
    p[17] = static_cast<std::uint8_t>(colour);        // red
    p[18] = static_cast<std::uint8_t>(colour >> 8);   // green
    p[19] = static_cast<std::uint8_t>(colour >> 16);  // blue
    // Tolerance and the white block count are stored shifted by one: tolerance 1 writes 0, and
    // whiteBlocks 0 writes 1.
    p[20] = Low8(print.tolerance - 1);
    p[21] = Low8(white.chokeX);
    p[22] = Low8(job.whiteBlocks + 1);
    PutBe16(&p[23], static_cast<std::uint32_t>(white.maxWhite));
    p[25] = Low8(print.cyanBalance);
    p[26] = Low8(print.magentaBalance);
    p[27] = Low8(print.yellowBalance);
    p[28] = Low8(print.brightness);
    p[29] = Low8(white.minWhiteness);
    // Flags are packed high to low: non-bleed 4, eco 2, white margin 1.
    p[30] = static_cast<std::uint8_t>((white.nonBleed != 0 ? 4 : 0) | (white.ecoMode != 0 ? 2 : 0) |
                                      (white.whiteMargin != 0 ? 1 : 0));
    p[31] = Low8(print.blackBalance);
    return p;
}

std::array<std::uint8_t, joblang::kDriverSettingsPayload> DriverSettings2Payload(
    const YMJobParam& job, const YMPrintParam& print) {
    constexpr std::uint8_t kNotSet = 0xFE;
    std::array<std::uint8_t, joblang::kDriverSettingsPayload> p{};
    // Bytes not written below keep 0xFE: 16, 17 and 22 onward, byte 5 without a roll, and byte 18
    // with one.
    p.fill(kNotSet);
    p[0] = Low8(print.twoLayerWhite);
    p[1] = Low8(print.twoLayerWhiteSpan);
    p[2] = Low8(print.whiteColorPause);
    p[3] = Low8(print.whiteColorPauseSpan);
    p[4] = Low8(job.colorMultiplePass);
    if (job.withRoll != 0) p[5] = 0x00;
    // Inverted: 1 when high quality is off.
    p[6] = print.highQuality == 0 ? 1 : 0;
    p[7] = Low8(print.extraBalanceA);
    p[8] = Low8(print.extraBalanceB);
    p[9] = Low8(job.doublePrinting);
    PutBe16(&p[10], joblang::XDpi(print.resolution.xMode));
    PutBe16(&p[12], joblang::YDpi(print.resolution.yMode));
    p[14] = job.withRoll == 2 ? 2 : 0;
    p[15] = Low8(print.naturalColor);
    if (job.withRoll == 0) p[18] = Low8(job.finishingFluid);
    p[19] = Low8(print.white.antiblurWidth);
    p[20] = Low8(print.white.whiteEnhance);
    p[21] = print.white.optionValue;
    return p;
}

std::array<std::uint8_t, joblang::kPlatenPayload> PlatenPayload(const PlatenEntry& platen) {
    // Values in 1/600 inch; each sent as its low 16 bits (two's complement
    // for a negative offset).
    std::array<std::uint8_t, joblang::kPlatenPayload> p{};
    p[0] = 1;
    PutBe16(&p[2], static_cast<std::uint32_t>(platen.width));
    PutBe16(&p[4], static_cast<std::uint32_t>(platen.height));
    PutBe16(&p[6], static_cast<std::uint32_t>(platen.xOffset));
    PutBe16(&p[8], static_cast<std::uint32_t>(platen.yOffset));
    return p;
}

std::array<std::uint8_t, joblang::kWithRollPayload> WithRollPayload() {
    std::array<std::uint8_t, joblang::kWithRollPayload> p{};
    p[0] = 1;
    p[1] = 1;
    return p;
}

std::array<std::uint8_t, joblang::kOptionPayload> OptionPayload(std::uint8_t optionValue) {
    // With brace initialisation, byte 0 is 4, byte 1 is the option value and any further bytes are
    // zero.
    return {4, optionValue};
}

std::array<std::uint8_t, joblang::kPlatenHeightPayload> PlatenHeightPayload(
    std::int32_t platenHeight) {
    std::array<std::uint8_t, joblang::kPlatenHeightPayload> p{};
    p[0] = Low8(platenHeight);
    return p;
}

std::array<std::uint8_t, joblang::kPrintCountPayload> PrintCountPayload(std::int32_t copies) {
    constexpr std::int32_t kMaxCopies = 999;
    std::array<std::uint8_t, joblang::kPrintCountPayload> p{};
    // The count is clamped to 0-999, so a negative count writes 0 and 1500 writes 999.
    PutBe16(&p[0], static_cast<std::uint32_t>(std::clamp(copies, 0, kMaxCopies)));
    return p;
}

std::array<std::uint8_t, joblang::kFastModePayload> FastModePayload() {
    std::array<std::uint8_t, joblang::kFastModePayload> p{};
    p[0] = 1;
    return p;
}

std::array<std::uint8_t, joblang::kHeadMoveModePayload> HeadMoveModePayload(std::int32_t mode) {
    std::array<std::uint8_t, joblang::kHeadMoveModePayload> p{};
    p[0] = Low8(mode);
    return p;
}

std::optional<std::size_t> PlatenNameLength(const PlatenEntry& platen) {
    return FieldLength(platen.name);
}

JobNamePayload BuildJobNamePayload(const YMJobParam& job) {
    JobNamePayload out;
    const std::optional<std::size_t> ansiLength = FieldLength(job.jobName);
    // A name without a NUL, or longer than the limit, returns as kTooLong before any conversion.
    if (!ansiLength || *ansiLength > joblang::kJobNameMax) {
        out.status = JobNamePayload::Status::kTooLong;
        return out;
    }
    if (*ansiLength == 0) return out;  // kEmpty
    const std::string utf8 =
        qz::Utf16ToUtf8(qz::AnsiToUtf16(std::string_view(job.jobName, *ansiLength)));
    // Converting ANSI to UTF-8 can lengthen the text, so it is cut to leave room for the NUL. With
    // a limit of L, a conversion of L + 3 bytes keeps L - 1 bytes plus the NUL, giving length L.
    const std::size_t kept = std::min(utf8.size(), joblang::kJobNameMax - 1);
    std::copy_n(utf8.begin(), kept, out.bytes.begin());
    out.bytes[kept] = 0x00;
    out.length = kept + 1;
    out.status = JobNamePayload::Status::kOk;
    return out;
}

}  // namespace rasterprep

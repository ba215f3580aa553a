/*
 * Writes the job header of a page's streams. Stream 0 gets lead-in zeros, a clock-stamped start
 * command and a fixed sequence of header commands. Every stream that carries a block gets a
 * graphics start and a compress command. Each command is framed and passed through
 * WriteCountedRecord, so it is handed to the host and counted, with a checksum following in verify
 * mode. A failing step never stops the sequence: StepResults keeps the last negative result, and
 * later successes never clear it. YMWriteGraphicsStart resets the block counters that the graphics
 * end and the stream directory entry read later, so it must come before the block's other records.
 */
#include "writer/job_header.h"

#include <span>

#include "envhelpers/envhelpers.h"
#include "imgproc/rasterprep_codes.h"
#include "joblang/joblang.h"
#include "platform/clock.h"
#include "writer/block_writer.h"
#include "writer/byte_order.h"
#include "writer/frame.h"
#include "writer/graphics_start.h"
#include "writer/header_records.h"

namespace rasterprep {

namespace {

using joblang::Command;

// Only this bit of the tools "SetupMode" value matters here; any other bits set in it leave the
// graphics start's setup bit off.
constexpr std::uint32_t kSetupModeHqBit = 0x4;

// The clock's seconds since 1970; the job language keeps the low 32 bits.
std::uint32_t ReadTime() {
    // The clock value is widened to 64 bits and then cut to its low 32, so a time past 2^32
    // seconds wraps around instead of saturating.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(qz::CurrentClock().now()));
}

// Remembers the last failing step, in writing order.
class StepResults {
public:
    // Zero and positive results never replace the stored value, so a later success keeps an
    // earlier error. Of two failures the later one wins: -416 and then -473 gives -473.
    void Note(std::int32_t result) {
        if (result < 0) last_ = result;
    }
    std::int32_t last() const { return last_; }

private:
    std::int32_t last_ = 0;
};

// Frames the payload with its command code and writes it as one padded, counted record. P comes
// from the payload's array type, so each command's payload size is fixed by its builder's return
// type.
template <std::size_t P>
std::int32_t WriteCommand(YMJobStream& s, std::int32_t number, Command code,
                          const std::array<std::uint8_t, P>& payload, std::int32_t failCode) {
    return WriteCountedRecord(s, number, Framed(code, payload), failCode);
}

// Views the chars as bytes without copying, so the text must outlive the write that uses the span.
std::span<const std::uint8_t> Bytes(const char* text, std::size_t length) {
    return {reinterpret_cast<const std::uint8_t*>(text), length};
}

// Steps 1-17 of the job header on stream 0.
std::int32_t WriteHeaderCommands(YMJobStream& s, const YMJobParam& job, const YMPrintParam& print,
                                 std::uint8_t blockCount, std::uint8_t layerCount) {
    // Every command below is addressed to the stream's own number, except the platen height.
    const std::int32_t n = s.number;
    StepResults steps;

    // The lead-in zeros are a raw write. They are counted in totalBytes only, are never followed
    // by a checksum, and any failure becomes kErrZerosWrite.
    steps.Note(YMWriteZeros(s, joblang::kLeadInZeros) < 0 ? kErrZerosWrite : 0);

    // The stamp is stored in the stream before the start command is built from it, so s.jobStamp
    // matches what went out. The clock is read again for driver settings, so the two times can
    // differ.
    s.jobStamp = MakeJobStamp(ReadTime());
    // Only the low byte of the output target goes into the start command.
    const auto start = BuildStartCommand(
        s.jobStamp, InkConfiguration(job.inkSelect, job.extraInk, job.altStartFlags), blockCount,
        layerCount, Low8(print.outputTarget));
    steps.Note(WriteCountedRecord(s, n, start, kErrStartWrite));

    steps.Note(WriteCommand(s, n, Command::kOutputTarget, OutputTargetPayload(print.outputTarget),
                            kErrOutputTargetWrite));
    steps.Note(WriteCommand(s, n, Command::kDriverVersion, DriverVersionPayload(print.hostInfo),
                            kErrDriverVersionWrite));
    steps.Note(WriteCommand(s, n, Command::kDriverPcInfo,
                            DriverPcInfoPayload(print.hostInfo.pcInfo), kErrDriverPcInfoWrite));
    steps.Note(WriteCommand(s, n, Command::kDriverSettings3, DriverSettings3Payload(job, s.mode2),
                            kErrDriverSettings3Write));
    steps.Note(WriteCommand(s, n, Command::kDriverSettings,
                            DriverSettingsPayload(job, print, ReadTime()),
                            kErrDriverSettingsWrite));
    steps.Note(WriteCommand(s, n, Command::kDriverSettings2, DriverSettings2Payload(job, print),
                            kErrDriverSettingsWrite));
    steps.Note(WriteCommand(s, n, Command::kPlaten, PlatenPayload(job.platen), kErrPlatenWrite));

    const std::optional<std::size_t> platenName = PlatenNameLength(job.platen);
    // A field with no NUL, or a name longer than kPlatenNameMax, is an error and writes nothing.
    // An empty name writes nothing and is not an error.
    if (!platenName || *platenName > joblang::kPlatenNameMax) {
        steps.Note(kErrPlatenName);
    } else if (*platenName > 0) {
        const auto header =
            SharpHeader(Command::kPlatenName, static_cast<std::uint32_t>(*platenName));
        // The header goes unpadded and the name bytes padded, without their NUL. A refused header
        // reports kErrPlatenName and sends no name; a refused name reports kErrPlatenNameBytes.
        steps.Note(WriteSplitRecord(s, n, header, Bytes(job.platen.name, *platenName),
                                    kErrPlatenName, kErrPlatenNameBytes));
    }

    // The roll, option and fast mode commands are written only when their setting is non-zero;
    // otherwise nothing is written and nothing is noted.
    if (job.withRoll != 0) {
        steps.Note(WriteCommand(s, n, Command::kWithRoll, WithRollPayload(), kErrWithRollWrite));
    }
    if (print.white.optionValue != 0) {
        steps.Note(WriteCommand(s, n, Command::kOption, OptionPayload(print.white.optionValue),
                                kErrOptionWrite));
    }
    if (job.platenHeightSet != 0) {
        // Addressed to stream 0 by name, whatever the stream's number.
        steps.Note(WriteCommand(s, 0, Command::kPlatenHeight, PlatenHeightPayload(job.platenHeight),
                                kErrPlatenHeightWrite));
    }
    steps.Note(WriteCommand(s, n, Command::kPrintCount, PrintCountPayload(job.copies),
                            kErrPrintCountWrite));

    // kEmpty writes nothing, and kTooLong notes an error without writing. kOk sends length bytes
    // including the NUL, so a 10-byte name goes out as 11.
    const JobNamePayload name = BuildJobNamePayload(job);
    if (name.status == JobNamePayload::Status::kTooLong) {
        steps.Note(kErrJobName);
    } else if (name.status == JobNamePayload::Status::kOk) {
        const auto header = SharpHeader(Command::kJobName, static_cast<std::uint32_t>(name.length));
        steps.Note(WriteSplitRecord(s, n, header, std::span(name.bytes.data(), name.length),
                                    kErrJobName, kErrJobNameBytes));
    }

    if (print.white.fastMode != 0) {
        steps.Note(WriteCommand(s, n, Command::kFastMode, FastModePayload(), kErrFastModeWrite));
    }
    // Only modes 0 and 1 are written. Any other mode, for example 2, writes no command and notes
    // kErrHeadMoveMode instead.
    if (job.headMoveMode == 0 || job.headMoveMode == 1) {
        steps.Note(WriteCommand(s, n, Command::kHeadMoveMode, HeadMoveModePayload(job.headMoveMode),
                                kErrHeadMoveModeWrite));
    } else {
        steps.Note(kErrHeadMoveMode);
    }
    return steps.last();
}

}  // namespace

std::int32_t YMWriteGraphicsStart(YMJobStream* s, const YMBlockDesc* block, const YMJobParam& job,
                                  const YMPrintParam& print) {
    if (s == nullptr || block == nullptr) return kErrGraphicsStartNoStream;
    // Example: at output target 1, stream 1 gets block index 0. At any other target, stream 1 gets
    // index 1.
    const int blockIndex = s->number - (print.outputTarget == 1 ? 1 : 0);
    // Because && short-circuits, the tools setting is read only when GraphicsStartReadsSetupMode
    // holds.
    const bool setupBit =
        GraphicsStartReadsSetupMode(*block, job, print) &&
        (envhelpers::ReadToolsDword(envhelpers::kToolsKeyPath, envhelpers::kSetupModeValue) & kSetupModeHqBit) != 0;
    s->blockHeader = BuildGraphicsStartPayload(*block, job, print, blockIndex, setupBit);
    // The counters are reset before the record is written, so the graphics start's own padded size
    // is the first count in blockBytes.
    s->blockBytes = 0;
    s->lfCount = 0;
    s->firstLinePending = 1;
    s->firstLine = 0;
    // The stored payload is what goes out, so the directory entry built at the page end repeats
    // exactly these bytes.
    return WriteCommand(*s, s->number, Command::kGraphicsStart, s->blockHeader,
                        kErrGraphicsStartWrite);
}

std::int32_t YMWriteJobHeader(YMJobStream* s, const YMBlockDesc* block, const YMJobParam& job,
                              const YMPrintParam& print, std::uint8_t blockCount,
                              std::uint8_t layerCount) {
    if (s == nullptr) return kErrNoStream;
    if (s->mode == kStreamModeVerify && s->verifyCopy) s->verifyCopy->StartPage();

    StepResults steps;
    // Only stream 0 carries the header commands. Their combined result is noted as one step, the
    // last failure among them.
    if (s->number == 0) steps.Note(WriteHeaderCommands(*s, job, print, blockCount, layerCount));

    std::int32_t compressResult = 0;
    // Stream 0 at output target 1 carries no block, so it gets neither command. Every other stream
    // gets both, even after header failures.
    if (s->number != 0 || print.outputTarget != 1) {
        steps.Note(YMWriteGraphicsStart(s, block, job, print));
        compressResult = YMWriteCompressCommand(s, job.compression);
    }
    // A compress command failure takes precedence over any earlier error; otherwise the result is
    // the last failing step, or 0.
    return compressResult < 0 ? compressResult : steps.last();
}

}  // namespace rasterprep

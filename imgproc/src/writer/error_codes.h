// Result codes of the job-language writer. Each names the step that failed;
// a refused write is reported with the code of the record it was writing.
#pragma once

#include <cstdint>

namespace rasterprep::writer_error {

// Stream writes.
inline constexpr std::int32_t kZerosWrite = -416;
inline constexpr std::int32_t kChecksumWrite = -444;
inline constexpr std::int32_t kStreamMode = -445;           // a stream mode other than 0 and 1

// Job header.
inline constexpr std::int32_t kNoStream = -442;
inline constexpr std::int32_t kLeadInWrite = -416;
inline constexpr std::int32_t kStartWrite = -415;
inline constexpr std::int32_t kOutputTargetWrite = -480;
inline constexpr std::int32_t kDriverVersionWrite = -481;
inline constexpr std::int32_t kDriverPcInfoWrite = -482;
inline constexpr std::int32_t kDriverSettings3Write = -452;
inline constexpr std::int32_t kDriverSettingsWrite = -437;  // also driver settings2
inline constexpr std::int32_t kPlatenWrite = -423;
inline constexpr std::int32_t kPlatenName = -443;           // too long, or its header refused
inline constexpr std::int32_t kPlatenNameBytes = -479;
inline constexpr std::int32_t kWithRollWrite = -476;
inline constexpr std::int32_t kOptionWrite = -436;
inline constexpr std::int32_t kPlatenHeightWrite = -465;
inline constexpr std::int32_t kPrintCountWrite = -475;
inline constexpr std::int32_t kJobName = -432;              // too long, or its header refused
inline constexpr std::int32_t kJobNameBytes = -488;
inline constexpr std::int32_t kFastModeWrite = -433;
inline constexpr std::int32_t kHeadMoveModeValue = -426;
inline constexpr std::int32_t kHeadMoveModeWrite = -427;
inline constexpr std::int32_t kGraphicsStartNoStream = -434;
inline constexpr std::int32_t kGraphicsStartWrite = -473;
inline constexpr std::int32_t kCompressRawWrite = -429;     // mode 0
inline constexpr std::int32_t kCompressPackedWrite = -428;  // modes 1 and 2
inline constexpr std::int32_t kCompressionValue = -460;
inline constexpr std::int32_t kCompressNoStream = -402;

// Lines of a block.
inline constexpr std::int32_t kLineFeedNoStream = -439;
inline constexpr std::int32_t kLineFeedWrite = -440;
inline constexpr std::int32_t kRasterNoStream = -408;
inline constexpr std::int32_t kRasterWrite = -410;          // also data over 65531 bytes

// Page end.
inline constexpr std::int32_t kGraphicsEndNoStream = -413;
inline constexpr std::int32_t kGraphicsEndWrite = -474;
inline constexpr std::int32_t kFlushNoStream = -483;
inline constexpr std::int32_t kPageRecordsNoStream = -430;  // directory and dot counts
inline constexpr std::int32_t kPageRecordsWrite = -477;
inline constexpr std::int32_t kDirectoryNoBlockStream = -482;
inline constexpr std::int32_t kDirectoryEntryWrite = -483;
inline constexpr std::int32_t kPreviewNoStream = -489;
inline constexpr std::int32_t kPreviewWrite = -490;

// End of job.
inline constexpr std::int32_t kEndNoStream = -459;
inline constexpr std::int32_t kEndWrite = -470;
inline constexpr std::int32_t kPaddingWrite = -416;

}  // namespace rasterprep::writer_error

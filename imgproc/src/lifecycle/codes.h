// Result codes of the exports and the page lifecycle. Codes of the stages
// are theirs; these are the ones the lifecycle gives itself.
#pragma once

#include <cstdint>

namespace rasterprep {

inline constexpr std::int32_t kInterfaceVersion = 4;

inline constexpr std::int32_t kErrCloseNoHandle = -20;
inline constexpr std::int32_t kErrBandNoHandle = -21;
inline constexpr std::int32_t kErrBadArgument = -22;
inline constexpr std::int32_t kErrEndPageNoHandle = -23;
inline constexpr std::int32_t kErrSetUpIncomplete = -25;   // no stream 0, or no encoder for block 0
inline constexpr std::int32_t kErrOutOfMemory = -28;
inline constexpr std::int32_t kErrException = -29;
inline constexpr std::int32_t kErrEngineFailed = -40;
inline constexpr std::int32_t kErrBandNoEngine = -41;
inline constexpr std::int32_t kErrRawNoEngine = -44;
inline constexpr std::int32_t kErrDrainNoEngine = -52;
inline constexpr std::int32_t kErrRawNoConverter = -66;
inline constexpr std::int32_t kErrHalftoneType = -141;
inline constexpr std::int32_t kErrEncoderInvalid = -240;
inline constexpr std::int32_t kErrEncoderMissing = -241;
inline constexpr std::int32_t kErrEncoderAlloc = -242;
inline constexpr std::int32_t kErrStream0Missing = -458;
inline constexpr std::int32_t kErrTransferOpen = -851;
inline constexpr std::int32_t kErrTransferHeader = -852;

// What the job header writer would refuse, checked before it writes anything.
inline constexpr std::int32_t kErrCompression = -460;
inline constexpr std::int32_t kErrStreamMode = -445;
inline constexpr std::int32_t kErrHeadMoveMode = -426;
inline constexpr std::int32_t kErrJobName = -432;
inline constexpr std::int32_t kErrPlatenName = -443;

}  // namespace rasterprep

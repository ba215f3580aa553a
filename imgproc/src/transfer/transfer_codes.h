// Result codes of the transfer file's writer and reader. The open's own
// codes (-851 the file cannot be opened, -852 a bad header) are the page
// lifecycle's.
#pragma once

#include <cstdint>

namespace rasterprep::transfer {

// Reading the mask of a band.
inline constexpr std::int32_t kErrLineFeed = -855;    // LF record cut short or of another code
inline constexpr std::int32_t kErrMaskHead = -856;    // mask record head cut short or of another code
inline constexpr std::int32_t kErrMaskLength = -857;  // length below 4, or data longer than the span
inline constexpr std::int32_t kErrMaskData = -858;    // data cut short
inline constexpr std::int32_t kErrMaskDecode = -859;  // PackBits not exactly the span; also no reader
inline constexpr std::int32_t kErrWidth = -860;       // band width other than the file's

// Writing.
inline constexpr std::int32_t kErrNoPage = -871;      // no processing record, or no spool stream
inline constexpr std::int32_t kErrWriterMake = -872;  // width outside 1-65531, or no memory
inline constexpr std::int32_t kErrWrite = -873;       // the host refused a record
inline constexpr std::int32_t kErrCloseHandle = -874;
inline constexpr std::int32_t kErrBandHeader = -875;  // no band header, or a width other than the writer's
inline constexpr std::int32_t kErrBandHandle = -876;

}  // namespace rasterprep::transfer

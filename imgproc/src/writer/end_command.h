// The end of the job at close: the end command and the closing padding.
#pragma once

#include <cstdint>

#include "stages/job_writer.h"

namespace rasterprep {

// Bytes from the start of the stream directory to the start of the end
// command: the directory (8 + 32 per block), the dot count record (144), the
// special ink (48) and extra (76) dot count records when the extra ink kind
// has them, and at output target 2 the preview command that follows them,
// with its checksum command in verify mode.
std::uint32_t TrailerSize(std::int32_t blockCount, std::int32_t extraInk,
                          std::int32_t outputTarget, std::int32_t previewSize, bool verifyMode);

// Nothing for a page without graphics blocks. Otherwise the end command on
// stream 0 (the start command's stamp, the trailer size), then zeros to a
// multiple of 2048 of every byte counted on the page's streams, then 2048
// more zeros. 0, -459 no stream 0, -470 end command refused, -416 a padding
// write refused (the rest of the padding is then skipped).
std::int32_t YMWriteEndCommand(const EndOfJob& end);

}  // namespace rasterprep

// Opening the transfer file of a page printed through a transfer mask.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "stages/transfer_reader.h"

namespace rasterprep {

// Opens `path` for binary reading and checks its 16-byte header: "##"
// followed by two zero bytes, the line width big-endian at bytes 8-9.
// Returns the open file with a line buffer of that width, or nothing with
// `error` set: kErrTransferOpen when the file cannot be opened,
// kErrTransferHeader for a short header or other first bytes. Nothing stays
// open on failure.
std::optional<TransferFile> OpenYMTransferReader(std::string_view path, std::int32_t& error);

}  // namespace rasterprep

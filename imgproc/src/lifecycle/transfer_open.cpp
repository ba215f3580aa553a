/*
 * Opens a transfer file for reading, checks its fixed-size header, and returns the still-open file
 * with a line buffer sized to the width given in that header. On failure it returns nothing and
 * reports an error code instead.
 */
#include "lifecycle/transfer_open.h"

#include <array>

#include "imgproc/rasterprep_codes.h"
#include "imgproc/transfer_format.h"
#include "platform/root.h"

namespace rasterprep {

std::optional<TransferFile> OpenYMTransferReader(std::string_view path, std::int32_t& error) {
    error = 0;
    // The FileHandle closes the file on each early return.
    FileHandle file(win::FileOpenA(path, "rb"));
    if (!file) {
        error = kErrTransferOpen;
        return std::nullopt;
    }
    std::array<std::uint8_t, transfer::kHeaderSize> header{};
    const std::size_t got = std::fread(header.data(), 1, header.size(), file.get());
    if (got < header.size() || !transfer::StartsWith(header.data(), transfer::kHeaderCode)) {
        error = kErrTransferHeader;
        return std::nullopt;
    }
    TransferFile transfer;
    // The width is a big-endian 16-bit field, so it lies between 0 and 65535, and the line buffer
    // below is never larger than that.
    transfer.width = static_cast<std::int32_t>(joblang::LoadBe16(&header[transfer::kWidthOffset]));
    transfer.currentLine = -1;
    transfer.line.assign(static_cast<std::size_t>(transfer.width), 0);
    // The file moves into the result only after the header has passed.
    transfer.file = std::move(file);
    return transfer;
}

}  // namespace rasterprep

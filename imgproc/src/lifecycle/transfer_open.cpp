#include "lifecycle/transfer_open.h"

#include <array>

#include "lifecycle/codes.h"
#include "platform/root.h"

namespace rasterprep {

namespace {

// The transfer header: "##", code 0x0000, payload length, then the width.
constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kWidthOffset = 8;

}  // namespace

std::optional<TransferFile> OpenYMTransferReader(std::string_view path, std::int32_t& error) {
    error = 0;
    FileHandle file(win::FileOpenA(path, "rb"));
    if (!file) {
        error = kErrTransferOpen;
        return std::nullopt;
    }
    std::array<std::uint8_t, kHeaderSize> header{};
    const std::size_t got = std::fread(header.data(), 1, header.size(), file.get());
    if (got < header.size() || header[0] != '#' || header[1] != '#' || header[2] != 0 ||
        header[3] != 0) {
        error = kErrTransferHeader;
        return std::nullopt;
    }
    TransferFile transfer;
    transfer.width = (header[kWidthOffset] << 8) | header[kWidthOffset + 1];
    transfer.currentLine = -1;
    transfer.line.assign(static_cast<std::size_t>(transfer.width), 0);
    transfer.file = std::move(file);
    return transfer;
}

}  // namespace rasterprep
